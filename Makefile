# Two entry points: `make test` (set up, build, run every test) and `make demo` (set up, build,
# run the suite's main job on its embedded default). Both install what is missing first.
# `make test` runs every test in a tree built with gcc's address and undefined-behaviour sanitizers
# (BUILD), then the tests that start threads of their own in a thread-sanitizer tree of only their
# programs (TSAN_BUILD). `make demo` builds a tree without sanitizers of its own (DEMO_BUILD).
# Two more for hardening: `make sanitize` (the same two runs as `make test`, built with clang's
# sanitizers) and `make fuzz` (every fuzz target for FUZZ_SECONDS, FUZZ_JOBS at a time).
# And `make package`: the Debian package of the suite, built in a folder of its own.
BUILD ?= build
TSAN_BUILD ?= build-tsan
DEMO_BUILD ?= build-demo
JOBS ?= $(shell nproc)
TEST_JOBS ?= $(JOBS)
SANITIZE_BUILD ?= build-sanitize
SANITIZE_TSAN_BUILD ?= build-sanitize-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?=
GCC = CC=gcc CXX=g++
CLANG = CC=clang-14 CXX=clang++-14
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=Debug
CTEST = ctest -j$(TEST_JOBS) --output-on-failure --timeout 300
PACKAGE_BUILD ?= build-package

.PHONY: all deps configure build test demo clean sanitize fuzz package

all: build

deps:
	bash scripts/install-deps

configure: deps
	$(GCC) $(CONFIGURE) -B $(BUILD) -DQELVARO_SANITIZE=ON
	$(GCC) $(CONFIGURE) -B $(TSAN_BUILD) -DQELVARO_THREAD_SANITIZE=ON -DQELVARO_BENCHMARKS=OFF

build: configure
	cmake --build $(BUILD) -j$(JOBS)
	cmake --build $(TSAN_BUILD) -j$(JOBS)

# A sanitizer's report fails the test it came from (the programs stop at the first one).
test: build
	cd $(BUILD) && $(CTEST)
	cd $(TSAN_BUILD) && $(CTEST) -L ThreadSanitizer

# Root is checked before anything is installed or built: the demo starts a real X server.
demo:
	@if [ "$$(id -u)" -ne 0 ]; then echo "qelvaro demo: must run as root (it starts a real Xorg server); try: sudo make demo" >&2; exit 2; fi
	$(MAKE) deps
	$(GCC) $(CONFIGURE) -B $(DEMO_BUILD)
	cmake --build $(DEMO_BUILD) -j$(JOBS)
	bash scripts/demo $(DEMO_BUILD)

sanitize:
	bash scripts/install-deps sanitize
	$(CLANG) $(CONFIGURE) -B $(SANITIZE_BUILD) -DQELVARO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_SYMBOLIZER_PATH=$$(command -v llvm-symbolizer-14) $(CTEST)
	$(CLANG) $(CONFIGURE) -B $(SANITIZE_TSAN_BUILD) -DQELVARO_THREAD_SANITIZE=ON -DQELVARO_BENCHMARKS=OFF
	cmake --build $(SANITIZE_TSAN_BUILD) -j$(JOBS)
	cd $(SANITIZE_TSAN_BUILD) && $(CTEST) -L ThreadSanitizer

fuzz:
	bash scripts/install-deps sanitize
	$(CLANG) $(CONFIGURE) -B $(FUZZ_BUILD) -DQELVARO_FUZZ=ON -DQELVARO_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target qel_fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_TARGETS)

# With Debian's build flags (optimised, hardened), only what is installed is built, not the tests;
# CPack then makes the package of it in that folder.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None -DQELVARO_BENCHMARKS=OFF \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j$(JOBS) --target qel_installed
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(DEMO_BUILD) $(SANITIZE_BUILD) $(SANITIZE_TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
