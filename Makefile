BUILD_DIR ?= build
APP_DIR := $(BUILD_DIR)/app
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
# The tests whose programs run threads: the SMTP worker, the items read on a second connection at start,
# the change listener with its reconnects, the streamed import.
TSAN_TESTS ?= test_mailsending test_optionsmail test_featurerequest test_orderloading test_sharedchanges \
              test_serverrestart test_imports test_database
empty :=
space := $(empty) $(empty)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120

.PHONY: deps test-deps build run test test-asan test-tsan bench soak package package-test fuzz clean

# What the program needs to build and run; the tests' servers and tools only for test, bench and soak.
deps:
	./scripts/install-deps.sh

test-deps:
	./scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(APP_DIR) && ./PellomarBrevantaLite

test: test-deps build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Not part of test: the whole suite (both engines) built with AddressSanitizer and UBSan, and the tests
# that run threads with ThreadSanitizer; any report or leak fails the test (tests/sanitizers/).
test-asan: test-deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLOMAR_SANITIZE=address
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-tsan: test-deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLOMAR_SANITIZE=thread
	cmake --build $(TSAN_DIR) -j $(JOBS) --target PellomarBrevantaLite stage $(TSAN_TESTS)
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
	    -R '^($(subst $(space),|,$(strip $(TSAN_TESTS))))(_pg)?$$'

bench: test-deps build
	./scripts/bench.sh $(BUILD_DIR)

# Not part of test: five PCs on one server for SOAK_SECONDS (120), the server restarted halfway;
# SOAK_DELAY_MS (0): the round trip of the link between the PCs and the server.
soak: test-deps build
	./scripts/soak.sh $(BUILD_DIR)

# The .deb (build/pellomar-brevanta-lite_<version>~deb<release>_amd64.deb), for the Debian release it is
# built on. package-test runs lintian on it and installs it in a fresh root of that release;
# PACKAGE_SUITE=bookworm or trixie builds and proves the package of that release instead.
package:
	./scripts/install-deps.sh package
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target PellomarBrevantaLite manpage
	cd $(BUILD_DIR) && cpack -G DEB

package-test: package
	PACKAGE_SUITE=$(PACKAGE_SUITE) ./scripts/package-test.sh $(BUILD_DIR)

# Not part of test: each fuzz target for FUZZ_SECONDS on its seed corpus (fuzz/corpus/<target>).
fuzz:
	./scripts/install-deps.sh fuzz
	JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR)
