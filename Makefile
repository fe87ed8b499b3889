# The README's two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
PACKAGE_DIR ?= build-package
JOBS ?= $(shell nproc)

.PHONY: all deps studio build run install package test test-native test-studio test-e2e \
	test-package bench fuzz format clean

all: build

deps:
	@scripts/install-deps

studio: deps
	cd studio && npm run build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps studio $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/tavo

# The program for the desktop: the executable in $(PREFIX)/bin; its menu entry, the Canvas
# file type, the icon and the AppStream metainfo under $(PREFIX)/share. DESTDIR stages it all
# for a package. Installs what `make` built (and builds first when nothing is built yet).
PREFIX ?= /usr/local
install:
	@[ -x "$(BUILD_DIR)/src/tavo" ] || $(MAKE) build
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD_DIR)" --prefix "$(PREFIX)"

# The Debian package: the program built in its own folder as Debian builds its packages
# (optimised at -O2, the debug symbols stripped from the packaged file), then CPack with the
# dependencies from dpkg-shlibdeps. The package is left in $(PACKAGE_DIR)/.
package: deps studio
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_BUILD_TESTS=OFF \
		-DTAVO_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS) --target tavo
	rm -f $(PACKAGE_DIR)/*.deb
	cd $(PACKAGE_DIR) && cpack -G DEB

test-native: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-studio: deps
	cd studio && npm test

# The real program under a private Xvfb display, driven through WebKitWebDriver.
test-e2e: build
	tests/e2e/run $(BUILD_DIR)/src/tavo $(BUILD_DIR)/e2e-artifacts

# Packages what `make build` built (the same build type as `make package`, stripped the same
# way, so the test costs no second build), installs the package on this machine and removes it
# again (needs root; skips otherwise). It changes the machine, so `make test` runs it alone,
# after everything else.
test-package: build
	rm -f $(BUILD_DIR)/tavo_*.deb
	cd $(BUILD_DIR) && cpack -G DEB
	tests/package/install-test $(BUILD_DIR)/tavo_*.deb

test: test-native test-studio test-e2e
	$(MAKE) test-package

# The program the benchmarks drive embeds a Studio built with its measurement entry, which the
# shipped Studio leaves out.
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_PROGRAM=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/run $(BENCH_DIR)
	cd studio && npx tsc --noEmit && VITE_TAVO_MEASUREMENTS=on npx vite build --outDir "$(abspath $(BENCH_DIR))-studio" --emptyOutDir
	cmake -S . -B $(BENCH_DIR)-program -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=ON \
	  -DTAVO_STUDIO_DIST="$(abspath $(BENCH_DIR))-studio"
	cmake --build $(BENCH_DIR)-program -j $(JOBS) --target tavo tavo-host watcher_bench
	$(BENCH_DIR)-program/bench/watcher_bench
	bench/startup_bench $(BENCH_DIR)-program
	bench/studio_bench $(BENCH_DIR)-program/src/tavo
	bench/webdav_sync_bench $(BENCH_DIR)-program/src/tavo
	bench/wisp_first_token_bench $(BENCH_DIR)-program/tavo-host

# Each libFuzzer target runs FUZZ_SECONDS (60 by default); a crash or a hang fails the run.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	$(MAKE) -C fuzz run FUZZ_SECONDS=$(FUZZ_SECONDS) OUT=$(CURDIR)/build-fuzz

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	cd studio && npx prettier --write .

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(BENCH_DIR)-program $(BENCH_DIR)-studio build-fuzz studio/dist
