# The README's two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps studio build run test test-native test-studio bench format clean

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

test-native: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-studio: deps
	cd studio && npm test

test: test-native test-studio

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_PROGRAM=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/run $(BENCH_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	cd studio && npx prettier --write .

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) studio/dist
