# Every target installs what is missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR     ?= build-tsan
JOBS         ?= $(shell nproc)

.PHONY: deps build run run-headless test package screenshot bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/obst-growth

run-headless: build
	$(BUILD_DIR)/bin/obst-growth-run

# Every suite but the package's runs a second time with all the programs, the window included,
# built with AddressSanitizer and UndefinedBehaviorSanitizer (leaks that Qt's own libraries are
# known to leave are suppressed by tests/lsan-qt.supp, each with its reason), and the engine's
# threaded tests (label "threads") a third time under ThreadSanitizer: any report aborts the test
# and fails the target, and so does finding no test of that label. CTest runs the tests of a build
# in parallel.
test: build
	scripts/check-deps $(BUILD_DIR)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBST_SANITIZE=ON \
	      -DOBST_WITH_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-qt.supp:print_suppressions=0 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBST_SANITIZE_THREADS=ON \
	      -DOBST_WITH_WINDOW=OFF -DOBST_WITH_BENCHMARKS=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target engine_tests
	ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L '^threads$$' --no-tests=error


# A Debian package of the programs in $(BUILD_DIR): obst-growth_VERSION_ARCH.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Runs of 100 and 300 sizes by default; BENCH_FILTER=. adds N = 999 (about fifteen minutes,
# most of it the reference engine).
BENCH_FILTER ?= /(100|300)/
PROCESS_BENCH_LARGEST = $(if $(filter .,$(BENCH_FILTER)),--largest)

bench: build
	$(BUILD_DIR)/bin/obst-growth-process-bench $(PROCESS_BENCH_LARGEST)
	$(BUILD_DIR)/bin/obst-growth-bench --benchmark_filter='$(BENCH_FILTER)'
	$(BUILD_DIR)/bin/obst-growth-roofline-bench
	$(BUILD_DIR)/bin/obst-growth-chart-bench
	$(BUILD_DIR)/bin/obst-growth-window-bench
	bench/window-start.sh $(BUILD_DIR)/bin/obst-growth

# The README's picture: a default Run in the real window under Xvfb.
screenshot: build
	tests/app/window-test.sh $(BUILD_DIR)/bin/obst-growth docs/screenshot.png

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR)
