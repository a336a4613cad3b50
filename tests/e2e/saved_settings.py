"""How the program's saved settings read back: the registry file's values and
lumbra.ini's keys."""
import re

SETTING = re.compile(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"$', re.M)
INI_KEY = re.compile(r"^(\w+)=([^\r\n]*)", re.M)


def ini_section(text, name):
    """The lines of one section of lumbra.ini (names match without regard
    to case); empty when there is none."""
    m = re.search(r"^\[%s\][^\r\n]*\r?\n(.*?)(?=^\[|\Z)" % re.escape(name), text, re.M | re.S | re.I)
    return m.group(1) if m else ""
