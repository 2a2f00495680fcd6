# The two set-up commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
DEV_BUILD := .build/test

.PHONY: setup run test release bench

setup:
	@scripts/setup

release: setup
	cd recomp && cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release
	cd launcher && cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release

# Builds both programs and opens the launcher's window in this project tree.
# Without a display it says so before building anything.
run:
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
		echo "No display: VexwoldLauncher needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)." >&2; \
		exit 1; \
	fi
	@$(MAKE) --no-print-directory release
	VXR_ROOT="$(CURDIR)" ./launcher/build/release/VexwoldLauncher

# Builds everything with the sanitizers and runs every test.
test: setup
	cmake -S . -B $(DEV_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVXR_SANITIZE=ON
	cmake --build $(DEV_BUILD) -j $(JOBS)
	ctest --test-dir $(DEV_BUILD) --output-on-failure -j $(JOBS) --timeout 900

# Every benchmark, each with its ratios to a baseline measured in the same
# run, then one table of the figures against their targets. Fails only when
# a benchmark could not measure, never on a figure. JOBS also sets the
# compiles at a time of the clean builds layer_wall_bench times.
bench: setup
	cmake -S . -B .build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build .build/bench -j $(JOBS)
	@JOBS=$(JOBS) scripts/bench .build/bench
