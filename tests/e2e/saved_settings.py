"""How the program's saved settings read back: the registry file's values and
lumbra.ini's keys."""
import re

SETTING = re.compile(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"$', re.M)
INI_KEY = re.compile(r"^(\w+)=([^\r\n]*)", re.M)
