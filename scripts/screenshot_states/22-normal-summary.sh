# The normal view of a built game: the set-up summary on top, then the saves,
# F12-menu saves and reports cards, the updates card last.
built_game_world
READY="Configurer / recompiler…"
HEIGHT=1100
