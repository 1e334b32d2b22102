# Thin wrapper around CMake. `make` builds build/tolven, `make test` builds and runs every
# test (plain and under AddressSanitizer/UndefinedBehaviorSanitizer), `make run` starts the
# program on the bundled examples, `make fuzz FUZZ_SECONDS=N` fuzzes it for N seconds,
# `make bench` measures every command on generated files (bench/README.md), `make format`
# lays out the C++ files as .clang-format says and `make format-check` fails where one is not.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

# `make bench`: the sizes of the generated pairs, the runs of each measurement (the median
# counts), and the cores its build may use. BENCH_1G=1 adds the 1 GB pair; BENCH_SMOKE=1
# runs only the 1 MB pair once and leaves bench/RESULTS.md alone (as CI does).
BENCH_SIZES ?= 1M 10M 100M
BENCH_RUNS ?= 5
BENCH_JOBS ?= 3
ifeq ($(BENCH_1G),1)
BENCH_SIZES += 1G
endif
ifeq ($(BENCH_SMOKE),1)
BENCH_SIZES := 1M
BENCH_RUNS := 1
BENCH_RESULTS :=
MICRO_OPTIONS := --benchmark_min_time=0.01
else
BENCH_RESULTS := --results bench/RESULTS.md
MICRO_OPTIONS :=
endif
# The corpus check's folder (TOLVEN_CORPUS), when it is named relative to this folder.
ifneq ($(TOLVEN_CORPUS),)
override TOLVEN_CORPUS := $(abspath $(TOLVEN_CORPUS))
export TOLVEN_CORPUS
endif

BENCH_BUILD := build-bench
BENCH_WORK := $(BENCH_BUILD)/work
MICRO_PAIR := $(if $(filter 10M,$(BENCH_SIZES)),$(BENCH_WORK)/pairs/10M,$(BENCH_WORK)/pairs/$(firstword $(BENCH_SIZES)))

.PHONY: all deps configure tolven build build-asan test run fuzz format format-check clean bench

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

# The import check (label import) runs last, after every other test of both builds, so that
# its findings on the outputs never hide the outcome of the rest.
test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS) -LE import
	cd build-asan && ctest --output-on-failure -j $(JOBS) -LE import
	cd build && ctest --output-on-failure -j $(JOBS) -L import
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L import

# The libFuzzer target, built with clang into build-fuzz/, run from the seed corpus.
fuzz:
	@scripts/install-deps.sh fuzz
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOLVEN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz --target tolven_fuzz -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_JOBS)

run: tolven
	cd examples && ../build/tolven

format:
	@scripts/install-deps.sh format
	clang-format -i $$(git ls-files '*.cc' '*.h')

format-check:
	@scripts/install-deps.sh format
	clang-format --dry-run --Werror $$(git ls-files '*.cc' '*.h')

# The program is built as `make` builds it; the measurements run one at a time.
bench:
	@scripts/install-deps.sh bench
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEN_BENCH=ON \
	  -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(BENCH_JOBS) --target tolven tolven_generate_pair \
	  tolven_generate_triple tolven_line_loop tolven_pty_ratio tolven_bench tolven_micro -- --no-print-directory
	$(BENCH_BUILD)/bench/tolven_bench --program $(BENCH_BUILD)/tolven \
	  --generator $(BENCH_BUILD)/bench/tolven_generate_pair \
	  --triple-generator $(BENCH_BUILD)/bench/tolven_generate_triple \
	  --line-loop $(BENCH_BUILD)/bench/tolven_line_loop \
	  --pty-ratio $(BENCH_BUILD)/bench/tolven_pty_ratio \
	  --work $(BENCH_WORK) --sizes "$(BENCH_SIZES)" --runs $(BENCH_RUNS) $(BENCH_RESULTS)
	$(BENCH_BUILD)/bench/tolven_micro --new=$(MICRO_PAIR)/new.ged --old=$(MICRO_PAIR)/old.ged \
	  $(MICRO_OPTIONS)

clean:
	rm -rf build build-asan build-fuzz build-bench
