# For every NNN.xml and NNN.bin in the folder given: read it with plistlib and write the value back
# (XML as NNN.xml.back.xml and NNN.xml.back.bin, binary as NNN.bin.back.xml), keeping key order, so
# the C++ side can compare each with the value it wrote.
import pathlib
import plistlib
import sys

folder = pathlib.Path(sys.argv[1])
for path in sorted(folder.iterdir()):
    if ".back." in path.name or path.suffix not in (".xml", ".bin"):
        continue
    with open(path, "rb") as f:
        value = plistlib.load(f)
    (folder / (path.name + ".back.xml")).write_bytes(plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=False))
    if path.suffix == ".xml":
        (folder / (path.name + ".back.bin")).write_bytes(
            plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False))
