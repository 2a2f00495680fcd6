# The same in Polish.
built_game_world
ini_set "$DATA/launcher.ini" lang pl
READY="Dziennik"
