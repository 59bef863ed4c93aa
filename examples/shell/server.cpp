// server.cpp - the accept loop and the session threads.
//
// A session is a joinable thread; when it ends it puts itself on a list
// that the accept loop joins, so threads never pile up and the shell never
// exits while one still runs.  Running out of descriptors is met with a
// spare one kept open: it is closed to accept the waiting client, which is
// told and closed, then opened again; without it the client would wait in
// the backlog and accept would fail again at once.
#include "server.h"

#include <libcli.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace shell {
namespace {

// Descriptors kept free for the sessions that run, which open files to
// make their responses: a client whose socket would take one of them is
// refused, so that a flood of clients cannot starve the sessions in use.
const rlim_t kDescriptorsForSessions = 16;

// Output waiting in the kernel for a client: plenty for a terminal, and a
// bound on what a client that stops reading costs.
const int kSendBuffer = 256 * 1024;

// Room for libcli's line buffers and the shell's frames; the responses
// live on the heap.
const size_t kSessionStack = 1024 * 1024;

// The sessions that run and those that have ended but are not joined yet.
class SessionTable {
public:
    int running()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    void started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    // A session whose thread could not be made.
    void not_started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
    }
    void ended(pthread_t thread)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        finished_.push_back(thread);
        changed_.notify_all();
    }
    // Joins the threads of the sessions that have ended; with `all`, waits
    // for every session to end first.
    void join(bool all)
    {
        std::vector<pthread_t> finished;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (all)
                changed_.wait(lock, [this] { return running_ == 0; });
            finished.swap(finished_);
        }
        for (pthread_t thread : finished)
            pthread_join(thread, nullptr);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    std::vector<pthread_t> finished_;
};

struct SessionStart {
    int fd;
    int number;
    const Options *options;
    SessionTable *table;
};

// Tells a client it is not served, as far as its socket takes it at once.
void refuse(int fd, const std::string &reason)
{
    std::string line = "% " + reason + "\r\n";
    ssize_t sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    close(fd);
    log_message("refused a client: " + reason);
}

void serve_client(int fd, int number, const Options &options)
{
    std::string name = "session " + std::to_string(number);
    log_message(name + ": connected");
    cli_def *cli = cli_init();
    if (cli == nullptr) {
        close(fd);
        log_message(name + ": out of memory");
        return;
    }
    try {
        Session session(cli, Client{fd, ClientKind::Telnet}, name, options);
        setup_command_line(cli, session);
        cli_loop(cli, fd);  // closes fd
    } catch (const std::exception &error) {
        log_message(name + ": " + error.what());
    }
    cli_done(cli);
    log_message(name + ": ended");
}

void *session_thread(void *opaque)
{
    SessionStart start = *static_cast<SessionStart *>(opaque);
    delete static_cast<SessionStart *>(opaque);
    serve_client(start.fd, start.number, *start.options);
    start.table->ended(pthread_self());
    return nullptr;
}

// Starts the session's thread; false (errno set) when it cannot be made.
bool start_session(const SessionStart &start)
{
    auto *copy = new (std::nothrow) SessionStart(start);
    if (copy == nullptr) {
        errno = ENOMEM;
        return false;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSessionStack);
    pthread_t thread;
    start.table->started();
    int error = pthread_create(&thread, &attributes, session_thread, copy);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        start.table->not_started();
        delete copy;
        errno = error;
        return false;
    }
    return true;
}

// A client's socket as sessions need it: lines leave at once (libcli
// echoes a character a write), a client that reads nothing holds at most
// kSendBuffer bytes of the kernel's memory, and libcli's own writes (its
// echo and prompt) fail after the idle timeout.  The session's output has
// a deadline of its own (Session::wait_for_room).
void set_up_socket(int fd, int idle_timeout)
{
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int buffer = kSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (idle_timeout > 0) {
        timeval timeout{idle_timeout, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
}

int listen_on(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_message(std::string("cannot listen: ") + std::strerror(errno));
        return -1;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        log_message(std::string("cannot listen: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    log_message("listening on 127.0.0.1 port " + std::to_string(ntohs(address.sin_port)));
    return fd;
}

// The descriptors open now, the listener's and the spare one included.
int open_descriptors()
{
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd)
        count += fcntl(fd, F_GETFD) != -1;
    return count;
}

int open_spare() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Out of descriptors: the spare one makes room to accept the waiting client
// and refuse it.  Without a spare, wait a little for descriptors to free.
void refuse_for_descriptors(int listener, int &spare, int error)
{
    if (spare >= 0) {
        close(spare);
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            refuse(fd, std::string("no descriptor for a session (") + std::strerror(error) + ")");
        spare = open_spare();
    } else {
        usleep(10000);
        spare = open_spare();
    }
}

// Whether a failed accept leaves the listener usable: the errors of one
// client (it reset, the network failed it) and of resources (they come
// back) do; the others are the program's.
bool accept_may_go_on(int error)
{
    switch (error) {
    case EINTR: case ECONNABORTED: case EPROTO: case EPERM: case ENETDOWN: case ENOPROTOOPT:
    case EHOSTDOWN: case ENONET: case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH:
    case ENOBUFS: case ENOMEM: case EMFILE: case ENFILE: case EAGAIN:
        return true;
    default:
        return false;
    }
}

}  // namespace

int run_server(const Options &options)
{
    int listener = listen_on(options.port);
    if (listener < 0)
        return 1;
    int spare = open_spare();
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    rlim_t descriptor_limit = descriptors.rlim_cur;
    int own_descriptors = open_descriptors();
    SessionTable table;
    int status = 0;
    for (int number = 1; options.sessions == 0 || number <= options.sessions;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        table.join(false);
        if (fd < 0) {
            int error = errno;
            if (!accept_may_go_on(error)) {
                log_message(std::string("accept: ") + std::strerror(error));
                status = 1;
                break;
            }
            if (error == EMFILE || error == ENFILE)
                refuse_for_descriptors(listener, spare, error);
            else if (error == ENOBUFS || error == ENOMEM)
                usleep(10000);
            continue;
        }
        // Each session holds its socket; the others are the server's own.
        int running = table.running();
        if (static_cast<rlim_t>(own_descriptors + running) + kDescriptorsForSessions >= descriptor_limit) {
            refuse(fd, "no descriptor for a session (too many open files)");
            continue;
        }
        if (running >= options.max_sessions) {
            refuse(fd, "too many sessions (" + std::to_string(options.max_sessions) +
                           " at most); try again later");
            continue;
        }
        set_up_socket(fd, options.idle_timeout);
        if (!start_session({fd, number, &options, &table})) {
            refuse(fd, std::string("cannot start a session (") + std::strerror(errno) + ")");
            continue;
        }
        ++number;
    }
    close(listener);
    if (spare >= 0)
        close(spare);
    table.join(true);
    return status;
}

}  // namespace shell
