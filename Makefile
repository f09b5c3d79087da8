# Two entry points: `make test` (set up, build, run every test) and `make demo` (set up, build,
# run the suite's main job on its embedded default). Both install what is missing first.
# Two more for hardening, with clang and its sanitizers: `make sanitize` (every test of a tree built
# with the address and undefined-behaviour sanitizers, then the thread-sanitizer tests of the
# ordinary build) and `make fuzz` (every fuzz target for FUZZ_SECONDS, FUZZ_JOBS at a time).
# And `make package`: the Debian package of the suite, built in a folder of its own.
BUILD ?= build
JOBS ?= $(shell nproc)
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?=
PACKAGE_BUILD ?= build-package
CLANG_CONFIGURE = CC=clang-14 CXX=clang++-14 cmake -S . -DCMAKE_BUILD_TYPE=Debug -DQELVARO_BENCHMARKS=OFF

.PHONY: all deps configure build test demo clean sanitize fuzz package

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 300

# Root is checked before anything is installed or built: the demo starts a real X server.
demo:
	@if [ "$$(id -u)" -ne 0 ]; then echo "qelvaro demo: must run as root (it starts a real Xorg server); try: sudo make demo" >&2; exit 2; fi
	$(MAKE) build
	bash scripts/demo $(BUILD)

sanitize:
	bash scripts/install-deps sanitize
	$(CLANG_CONFIGURE) -B $(SANITIZE_BUILD) -DQELVARO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_SYMBOLIZER_PATH=$$(command -v llvm-symbolizer-14) \
	  ctest -j$(JOBS) --output-on-failure --timeout 600
	$(MAKE) configure
	cmake --build $(BUILD) -j$(JOBS) --target driver_os_timer_tsan_tests driver_os_keyboard_tsan_tests \
	  registry_refcount_tsan_tests
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 300 -R UnderThreadSanitizer

fuzz:
	bash scripts/install-deps sanitize
	$(CLANG_CONFIGURE) -B $(FUZZ_BUILD) -DQELVARO_FUZZ=ON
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
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
