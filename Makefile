# Entry points. `make play` and `make test` each do the whole set-up on a fresh Debian machine.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
PLAY_ARGS  ?=
# Tests never need a display (headless runs pick the silent audio driver themselves, and the
# audio tests choose theirs); LeakSanitizer ignores what the GL driver keeps.
TEST_ENV   := SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0

ifeq ($(CI),true)
  TEST_FLAGS := -DPUNCHRUN_WERROR=ON -DPUNCHRUN_SANITIZE=ON
else
  TEST_FLAGS := -DPUNCHRUN_SANITIZE=ON
endif

.PHONY: setup build play test bench clean format

setup:
	@bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUNCHRUN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target punchrun

play: build
	./$(BUILD)/game/punchrun $(PLAY_ARGS)

test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug $(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPUNCHRUN_TESTS=OFF -DPUNCHRUN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2 || true; done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
