# Idle with a project root and the fixture game built: the normal view, French.
built_game_world
READY="Build prêt"
