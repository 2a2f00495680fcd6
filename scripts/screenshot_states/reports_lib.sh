# Helpers of the bug-report and updates states (sourced after lib.sh and
# saves_lib.sh).

# reports_folder NAME TYPE LOCATION COMMENT [SAVE]: a report folder under
# $DATA/rapports as the engine writes it; LOCATION empty for none; SAVE
# "save" to store SAVEGM.98 with it.
reports_folder() {
  local dir="$DATA/rapports/$1"
  mkdir -p "$dir"
  {
    printf 'Type: %s\n' "$2"
    printf 'Version: 0.3.1\n'
    [ -n "$3" ] && printf 'Lieu: %s\n' "$3"
    printf 'Commentaire: %s\n' "${4:-(aucun)}"
  } > "$dir/rapport.txt"
  [ "${5:-}" = save ] && saves_engine_save "$dir" 98 "${3:-1}" "2025-03-14 15:30"
  return 0
}

# reports_world: a built stand-in engine, the fixture game with location
# pictures, and eight reports (comments long, short, empty, with "##" and
# "%"; some without a location or a save). Sets ROOT, GAME and ENV.
reports_world() {
  ROOT=$(make_root)
  GAME=$(add_game)
  saves_engine "$ROOT"
  saves_loc_pictures "$GAME" 3 12 21 33
  reports_folder 2025-03-18_214502 Crash 12 \
    "La porte de la cave ne s'ouvre plus quand on revient du puits avec la clé rouillée" save
  reports_folder 2025-03-17_093011 Bug 33 "Oss traverse le mur du fond" save
  reports_folder 2025-03-16_180000 Crash "" "" save
  reports_folder 2025-03-15_120501 Bug 21 "100% bloqué ##2 après %s dialogue" save
  reports_folder 2025-03-14_153012 Bug 3 "" ""
  reports_folder 2025-03-13_101010 Crash 12 "" save
  reports_folder 2025-03-12_101010 Bug 12 "ancien" save
  reports_folder 2025-03-11_101010 Bug 12 "plus ancien" save
  ini_set "$DATA/launcher.ini" game_path "$GAME"
  ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
}

# updates_behind_world: a project that is a clone of an "origin" two commits
# behind its main, one commit changing the launcher and one the engine, with
# the game built at the clone's commit. Sets ROOT, GAME and ENV.
updates_behind_world() {
  local origin="$STATE_DIR/origin" root="$STATE_DIR/VexwoldRecomp"
  local g=(git -c user.name=Vexwold -c user.email=dev@example.org)
  "${g[@]}" init -q -b main "$origin"
  printf 'VexwoldRecomp\n' > "$origin/README.md"
  printf '0.3.1\n' > "$origin/VERSION"
  "${g[@]}" -C "$origin" add README.md VERSION
  "${g[@]}" -C "$origin" commit -q -m "Version 0.3.1"
  "${g[@]}" clone -q "$origin" "$root"
  mkdir -p "$origin/launcher/src" "$origin/runtime"
  printf '// menu\n' > "$origin/launcher/src/menu.cpp"
  "${g[@]}" -C "$origin" add launcher
  "${g[@]}" -C "$origin" commit -q -m "Launcher: menu"
  printf '/* sound */\n' > "$origin/runtime/sound.c"
  "${g[@]}" -C "$origin" add runtime
  "${g[@]}" -C "$origin" commit -q -m "Runtime: sound"
  "${g[@]}" -C "$root" fetch -q origin
  built_game_world
}

# updates_rebuild_world: a project whose launcher folder changed since the
# commit the test build was built from, a copy of the test build placed as
# the project's own release build (PROGRAM), and a launcher folder whose
# release build is a stand-in CMake project (it writes a small program).
# Sets ROOT, GAME, ENV and PROGRAM.
updates_rebuild_world() {
  local root="$STATE_DIR/VexwoldRecomp" commit
  local g=(git -c user.name=Vexwold -c user.email=dev@example.org)
  commit=$(grep -o '"[0-9a-f]\{40\}"' "$BUILD/launcher/build_commit/build_commit.cpp" | tr -d '"')
  [ -n "$commit" ] || return 1
  "${g[@]}" init -q -b main "$root"
  "${g[@]}" -C "$root" fetch -q --depth 1 "file://$REPO" "$commit"
  "${g[@]}" -C "$root" reset -q FETCH_HEAD
  mkdir -p "$root/launcher/build/release"
  cat > "$root/launcher/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(standin NONE)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/VexwoldLauncher
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/rebuilt.sh ${CMAKE_BINARY_DIR}/VexwoldLauncher
  DEPENDS ${CMAKE_SOURCE_DIR}/rebuilt.sh)
add_custom_target(launcher ALL DEPENDS ${CMAKE_BINARY_DIR}/VexwoldLauncher)
CMAKE
  printf '#!/bin/sh\nexit 0\n' > "$root/launcher/rebuilt.sh"
  chmod +x "$root/launcher/rebuilt.sh"
  "${g[@]}" -C "$root" add launcher/CMakeLists.txt launcher/rebuilt.sh
  "${g[@]}" -C "$root" commit -q -m "Launcher: new build"
  PROGRAM="$root/launcher/build/release/VexwoldLauncher"
  cp "$BUILD/launcher/VexwoldLauncher-fixture" "$PROGRAM"
  built_game_world
}

# reports_failing_zip: zip and Python's zipfile stand-ins that fail as on a
# full disk, first on the launcher's PATH (Python runs as usual otherwise).
# zip says what the real one says there: the system's reason, then its own
# summary.
reports_failing_zip() {
  local bin="$STATE_DIR/bin"
  mkdir -p "$bin"
  printf '#!/bin/sh\necho "zip I/O error: No space left on device" >&2\necho "zip error: Output file write failure (write error on zip file)" >&2\nexit 14\n' > "$bin/zip"
  printf '#!/bin/sh\nif [ "$1 $2" = "-m zipfile" ]; then\n  echo "Traceback (most recent call last):" >&2\n  echo "OSError: [Errno 28] No space left on device" >&2\n  exit 1\nfi\nexec /usr/bin/python3 "$@"\n' > "$bin/python3"
  chmod +x "$bin/zip" "$bin/python3"
  ENV+=(PATH="$bin:$PATH")
}

# reports_refusing_trash: a gio that refuses, first on the launcher's PATH,
# and a home trash that cannot be made (its parent is a file).
reports_refusing_trash() {
  local bin="$STATE_DIR/trash-bin"
  mkdir -p "$bin"
  printf '#!/bin/sh\nexit 2\n' > "$bin/gio"
  chmod +x "$bin/gio"
  : > "$STATE_DIR/not-a-folder"
  ENV+=(PATH="$bin:$PATH" XDG_DATA_HOME="$STATE_DIR/not-a-folder/share")
}

# reports_full_disk: the launcher runs in a mount namespace of its own (root
# only) where the reports folder is a 64 KiB disk holding the newest five
# reports and filled up to the last byte; the real zip and Python meet it
# full. The disk ends with the launcher.
reports_full_disk() {
  local reports="$DATA/rapports" kept="$STATE_DIR/rapports-kept" wrapper="$STATE_DIR/full-reports-disk"
  ls -1 "$reports" | sort -r | tail -n +6 | while read -r old; do rm -rf "${reports:?}/$old"; done
  cp -a "$reports" "$kept"
  cat > "$wrapper" <<WRAP
#!/bin/sh
exec unshare -m --propagation private sh -c 'mount -t tmpfs -o size=64k tmpfs "\$0" && cp -a "\$1/." "\$0/" &&
  { cat /dev/zero > "\$0/.filler" 2>/dev/null; true; } && exec "\$2"' "$reports" "$kept" "$PROGRAM"
WRAP
  chmod +x "$wrapper"
  PROGRAM="$wrapper"
}
