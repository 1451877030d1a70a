# Entry points. `make play` and `make test` each do the whole set-up on a fresh Debian machine.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
SOAK_BUILD ?= build-soak
TSAN_BUILD ?= build-tsan-test
# The test binaries whose code runs on more than one thread (scene loader, sound, events and
# progress reports), run again under ThreadSanitizer; the GL driver and SDL are not instrumented,
# so what happens inside them is left out (tools/tsan.supp).
TSAN_TESTS := test_platform_core test_platform_scene test_platform_audio test_template_scenes
PACKAGE_BUILD ?= build-package
WEB_BUILD  ?= build-web
PLAYABLE_BUILD ?= build-playable
WEB_PORT   ?= 8080
WEB_CMAKE_FLAGS ?=
SOAK_LEVELS ?= 300
SOAK_KILL_REPEATS ?= 250
# The soak's sanitizers are those of `make test`; optimised, so 300 levels take about 25 minutes
# instead of two hours and more; asserts are off (SOAK_TYPE=Debug for the test build's exact flags).
SOAK_TYPE  ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
PLAY_ARGS  ?=
# Tests never need a display (headless runs pick the silent audio driver themselves, and the
# audio tests choose theirs); LeakSanitizer ignores what the GL driver keeps. Mesa's shader cache
# stays off: a test run should not write into the user's cache.
# intercept_tls_get_addr=0: GCC 12's sanitizer runtime guesses where a dlopen'ed library's
# thread-local block lies from glibc 2.19's layout; glibc 2.36 mallocs the block, and whenever
# it lands 16 bytes past a page boundary (llvmpipe's LLVM does, about one run in 256) the guess
# reads the allocator's chunk header as a range, and the exit's leak check dies scanning it
# ("Tracer caught signal 11" after a passing GL test or headless run). On this glibc the hook
# records nothing else; the blocks are heap chunks reached through each thread's TLS vector, so
# the leak check still scans them (tests/platform/render/dtls checks both).
TEST_ENV   := SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0

ifeq ($(CI),true)
  TEST_FLAGS := -DPUNCHRUN_WERROR=ON -DPUNCHRUN_SANITIZE=ON
  WEB_CMAKE_FLAGS += -DPUNCHRUN_WERROR=ON
else
  TEST_FLAGS := -DPUNCHRUN_SANITIZE=ON
endif

.PHONY: setup build play test test-threads bench soak clean format package package-test analytics-demo \
        web web-serve playable web-test web-bench

setup:
	@bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUNCHRUN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target punchrun

# The Debian package of an optimised build: $(PACKAGE_BUILD)/punchrun_<version>_<arch>.deb, the
# binary in /usr/games as Debian keeps games (a build folder of its own, so that `cmake --install`
# from $(BUILD) still puts it in bin/).
package: setup
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUNCHRUN_TESTS=OFF -DPUNCHRUN_INSTALL_BINDIR=games $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target punchrun
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Installs the package into a scratch root and plays a level with the installed binary.
package-test: package
	bash packaging/test-package.sh $(PACKAGE_BUILD)

play: build
	./$(BUILD)/game/punchrun $(PLAY_ARGS)

test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug $(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) --no-print-directory test-threads
	$(MAKE) --no-print-directory web-test

test-threads: setup
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUNCHRUN_TSAN=ON $(filter -DPUNCHRUN_WERROR=ON,$(TEST_FLAGS)) $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	@for t in $(TSAN_TESTS); do echo "== $$t under ThreadSanitizer"; \
	  SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan.supp" \
	  $$(find $(TSAN_BUILD)/tests -name $$t -type f -perm -u+x | head -1) --gtest_brief=1 || exit 1; done

bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPUNCHRUN_TESTS=OFF -DPUNCHRUN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@rm -rf $(BENCH_BUILD)/bench/results && mkdir -p $(BENCH_BUILD)/bench/results
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2 \
	  --benchmark_out=$(BENCH_BUILD)/bench/results/$$(basename $$b).json --benchmark_out_format=json || true; done
	@# The whole game from outside (and the final-phase suite's result from above), as one table.
	@$(BENCH_BUILD)/bench/figures --build $(BENCH_BUILD) \
	  --final-phase-json $(BENCH_BUILD)/bench/results/bench_final_phase.json

# Not in CI: the built-in player through $(SOAK_LEVELS) levels under the sanitizers of `make test`,
# the save file checked while it runs, and the kill test repeated; about 25 minutes.
soak: setup
	cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=$(SOAK_TYPE) -DPUNCHRUN_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target punchrun test_reliability
	cmake -S tools/soak -B $(SOAK_BUILD)/watcher
	cmake --build $(SOAK_BUILD)/watcher
	$(TEST_ENV) $(SOAK_BUILD)/watcher/soak --game $(SOAK_BUILD)/game/punchrun --levels $(SOAK_LEVELS) \
	  --reliability $(SOAK_BUILD)/tests/reliability/test_reliability --kill-repeats $(SOAK_KILL_REPEATS)

# A local ClickHouse, the 13 levels played under three installs, and the funnel table.
analytics-demo: build
	bash tools/analytics/demo.sh $(BUILD)

# The browser build: a static site in $(WEB_BUILD)/ (index.html, punchrun.js, .wasm, .data) that
# any web host can serve. The libraries come from scripts/web-deps (built once, cached by version).
web: setup
	@prefix="$$(scripts/web-deps)" && \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DPUNCHRUN_WEB=ON -DPUNCHRUN_WEB_PREFIX="$$prefix" -DPUNCHRUN_TESTS=OFF $(WEB_CMAKE_FLAGS) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) --target punchrun

# The single-file playable: the tutorial and two levels in one HTML file that asks the network
# for nothing, from its own build (no SQLite, no CLI11, a font subset) in $(PLAYABLE_BUILD)/.
playable: setup
	@prefix="$$(scripts/web-deps)" && \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(PLAYABLE_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel \
	    -DPUNCHRUN_WEB=ON -DPUNCHRUN_PLAYABLE=ON -DPUNCHRUN_WEB_PREFIX="$$prefix" -DPUNCHRUN_TESTS=OFF \
	    $(WEB_CMAKE_FLAGS) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(PLAYABLE_BUILD) -j $(JOBS) --target punchrun
	python3 web/playable/pack.py --build $(PLAYABLE_BUILD) --out $(WEB_BUILD)/playable.html

# The browser tests (headless Chromium, software WebGL2), run by `make test` after the suite.
web-test: web playable
	node tests/web/run.js --site $(WEB_BUILD)

# The browser build's figures beside their references (sizes, start-up, Level12's frame against
# the native game's); not in CI.
web-bench: web playable build
	node web/bench/figures.js --site $(WEB_BUILD) --native $(BUILD)/game/punchrun

web-serve: web
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(TSAN_BUILD) $(WEB_BUILD) $(PLAYABLE_BUILD)
