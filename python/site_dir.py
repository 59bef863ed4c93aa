"""Prints where the cliprn package goes under an install prefix, relative
to it: the first site directory this interpreter reads in the prefix's
library directory (PREFIX/lib...; for /usr that is not /usr/local's),
else the prefix layout's (lib/python3.X/site-packages).

usage: python3 site_dir.py PREFIX"""
import os
import site
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
for directory in site.getsitepackages():
    relative = os.path.relpath(os.path.realpath(directory), prefix)
    if relative.split(os.sep)[0].startswith("lib"):
        break
else:
    layout = sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix})
    relative = os.path.relpath(layout, prefix)
print(relative)
