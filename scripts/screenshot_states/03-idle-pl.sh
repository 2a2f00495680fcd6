# The same in Polish.
built_game_world
ini_set "$DATA/launcher.ini" lang pl
# The picture waits for the check's verdict ("Build prêt" in Polish): the
# log button shows at once, while a check under load still spins.
READY="Kompilacja gotowa"
