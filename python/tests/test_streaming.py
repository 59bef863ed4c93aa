"""A generator of 10^5 items is read as the library asks for it, never
held whole, and prints what the tool prints of the same response."""
import io

import cliprn

COUNT = 100_000


class Counted:
    """Items of a long response, counting how many have been read."""

    def __init__(self):
        self.read = 0

    def __iter__(self):
        for i in range(COUNT // 4):
            for item in (("/show/interfaces/interface", f"eth{i}", True),
                         ("/show/interfaces/interface/speed", f"{i % 7 * 10}G", False),
                         ("/show/interfaces/interface/mtu", str(1500 + i % 9000), False),
                         ("/show/interfaces/interface/description", f"port {i}", False)):
                self.read += 1
                yield item


class FirstWrite(io.BytesIO):
    """A binary file that notes how many items were read at its first write."""

    def __init__(self, items):
        super().__init__()
        self.items = items
        self.read_at_first_write = None

    def write(self, b):
        if self.read_at_first_write is None:
            self.read_at_first_write = self.items.read
        return super().write(b)


def test_long_generator_is_read_lazily(tool, tmp_path):
    response = tmp_path / "long.rsp"
    with response.open("w") as f:
        for path, value, is_key in Counted():
            f.write(f"{'key' if is_key else 'attr'} {path} {value}\n")
    p = cliprn.Printer()
    for view, options in ((cliprn.LISTING, ()), (cliprn.TABLE, ("--table",)),
                          (cliprn.JSON, ("--json",))):
        items = Counted()
        out = FirstWrite(items)
        p.write(view, items, out)
        assert items.read == COUNT
        assert out.getvalue().decode() == tool(*options, response)
        if view != cliprn.JSON:  # the document is written once it is complete
            assert out.read_at_first_write < COUNT // 100
