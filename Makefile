# Thin wrapper around CMake. `make` builds build/tolven, `make test` builds and runs every
# test (plain and under AddressSanitizer/UndefinedBehaviorSanitizer), `make run` starts the
# program on the bundled examples, `make fuzz FUZZ_SECONDS=N` fuzzes it for N seconds.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

.PHONY: all deps configure tolven build build-asan test run fuzz format clean

all: tolven

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program alone.
tolven: configure
	@cmake --build build --target tolven -j $(JOBS)

# The program and its tests.
build: configure
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOLVEN_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The libFuzzer target, built with clang into build-fuzz/, run from the seed corpus.
fuzz:
	@scripts/install-deps.sh fuzz
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOLVEN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz --target tolven_fuzz -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_JOBS)

run: tolven
	cd examples && PATH="$(CURDIR)/build:$$PATH" ../build/tolven

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf build build-asan build-fuzz
