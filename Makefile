BUILD_DIR ?= build
APP_DIR := $(BUILD_DIR)/app
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120

.PHONY: deps build run test bench soak package package-test fuzz clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(APP_DIR) && ./PellomarBrevantaLite

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	./scripts/bench.sh $(BUILD_DIR)

# Not part of test: five PCs on one server for SOAK_SECONDS (120), the server restarted halfway.
soak: build
	./scripts/soak.sh $(BUILD_DIR)

# The .deb (build/pellomar-brevanta-lite_*.deb); package-test installs it in a fresh Debian root.
package:
	./scripts/install-deps.sh package
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target PellomarBrevantaLite manpage
	cd $(BUILD_DIR) && cpack -G DEB

package-test: package
	./scripts/package-test.sh $(BUILD_DIR)

# Not part of test: each fuzz target for FUZZ_SECONDS on its seed corpus (fuzz/corpus/<target>).
fuzz:
	./scripts/install-deps.sh fuzz
	JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
