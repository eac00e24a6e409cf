# Thin wrapper over CMake.
#   make        build the programs (Release) into build/bin, and the tests
#               where GoogleTest is installed (needs only cmake, g++, make)
#   make test   install (as root) or name what the tests need, build, then
#               run every test: the Release build, a Debug
#               build under AddressSanitizer and UndefinedBehaviorSanitizer,
#               and a build whose writing thread lets every change wait a
#               millisecond (the program then runs far ahead of it)
#   make demo   build the programs alone, compile the example project with
#               usmc, show the result
#   make bench  build, then time usmc on a generated job against an I/O floor
#               and the sorters against sort (figures only; bench/README.md)
#   make install  install the programs and manual pages under PREFIX
#               (default /usr/local; DESTDIR is put in front of it)
#   make fuzz   build the fuzz targets with clang and run each for
#               FUZZ_SECONDS (make test runs them for 20 seconds each)
#   make format lay out every C++ file of the repository with clang-format
#               (.clang-format; nothing checks the layout)

MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
PREFIX ?= /usr/local
ASAN  := build/asan
DELAY := build/delayed
FUZZ  := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all build programs test demo bench install deps test-deps clean fuzz fuzz-build format

all: build

# What building needs; the tests' own packages come with make test.
deps:
	@bash .ci/deps.sh build

test-deps:
	@bash .ci/deps.sh test

# The programs, and the tests where GoogleTest is there.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The programs alone.
programs: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target usmc namesort numsort cmmdump usml

test: test-deps build
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cmake -S . -B $(DELAY) -DCMAKE_BUILD_TYPE=Release -DUSMC_WRITER_DELAY_MS=1 >/dev/null
	@cmake --build $(DELAY) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	cd $(DELAY) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) fuzz FUZZ_SECONDS=20

fuzz-build: test-deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUSMC_FUZZ=ON -DUSMC_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS) $(JOBS)

demo: programs
	@bash examples/demo.sh $(BUILD)

install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

bench: build
	@bash bench/run.sh $(BUILD)

# Every C++ file git knows, laid out by .clang-format (made for clang-format 14).
format:
	@bash .ci/deps.sh format
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
