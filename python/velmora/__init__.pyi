# The module of the interpreter the type checker targets, under one name.
import sys

if sys.version_info >= (3, 13):
    from velmora_py313 import *
else:
    from velmora_py311 import *

from velmora._sprite_sheet import SpriteSheet as SpriteSheet
