# Torrivane: `make run` starts the program, `make test` runs every test headless.
BUILD_DIR      ?= build
SANITIZE_DIR   ?= build-sanitize
JOBS           ?= $(shell nproc)
CMAKE_FLAGS    ?=
PROGRAM        := $(BUILD_DIR)/torrivane

# Tests never need a display or this machine's session bus.
TEST_ENV := QT_QPA_PLATFORM=offscreen
CTEST    := ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps configure build run test test-build test-sanitize bench clean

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

test-build: build
	@cd $(BUILD_DIR) && $(TEST_ENV) dbus-run-session -- $(CTEST)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORRIVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && $(TEST_ENV) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		dbus-run-session -- $(CTEST)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_all

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
