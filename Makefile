# Torrivane: `make run` starts the program, `make test` runs every test headless.
BUILD_DIR      ?= build
SANITIZE_DIR   ?= build-sanitize
FUZZ_DIR       ?= build-fuzz
TSAN_DIR       ?= build-tsan
# Seconds each fuzz program runs: `make fuzz` searches, `make test` guards against regressions.
FUZZ_SECONDS   ?= 60
CI_FUZZ_SECONDS ?= 10
JOBS           ?= $(shell nproc)
CMAKE_FLAGS    ?=
PROGRAM        := $(BUILD_DIR)/torrivane

# Tests never need a display or this machine's session bus.
TEST_ENV := QT_QPA_PLATFORM=offscreen
CTEST    := ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps configure build run test test-build test-sanitize test-tsan fuzz fuzz-build bench clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@exec $(PROGRAM)

test: test-build test-sanitize
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(CI_FUZZ_SECONDS)
	@$(MAKE) --no-print-directory test-tsan

test-build: build
	@cd $(BUILD_DIR) && $(TEST_ENV) dbus-run-session -- $(CTEST)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORRIVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && $(TEST_ENV) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		dbus-run-session -- $(CTEST)

# The readers of outside input under libFuzzer (clang, ASan, UBSan), each for FUZZ_SECONDS.
fuzz: fuzz-build
	@./scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-build: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTORRIVANE_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_all

# The engines and stores that other threads call, under ThreadSanitizer: the
# whole sensing and assistant suites (engines, history store and file). The
# coordinator's suite is left out: it hands work to Qt's thread pool, whose
# QMutex and QFuture synchronise through futexes that ThreadSanitizer cannot
# see in Debian's Qt, so every hand-off would read as a race.
TSAN_SUITES := sensing assistant
test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORRIVANE_TSAN=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(foreach suite,$(TSAN_SUITES),torrivane_$(suite)_tests)
	@set -e; for suite in $(TSAN_SUITES); do \
		TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_DIR)/tests/$$suite/torrivane_$${suite}_tests --gtest_brief=1; \
	done

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_all

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(TSAN_DIR)
