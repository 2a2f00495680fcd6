# The set-up view opened from the summary, with the fixture game found and
# built: step 1 found, step 2's grid green, step 3's buttons enabled.
built_game_world
READY="Configurer / recompiler…"
HEIGHT=1100
ACTIONS=("click:Configurer / recompiler…" "wait:3. Compilation")
