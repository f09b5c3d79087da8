# Two entry points: `make test` (set up, build, run every test) and `make demo` (set up, build,
# run the suite's main job on its embedded default). Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo clean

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

clean:
	rm -rf $(BUILD)
