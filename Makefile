# The two commands of the README. Each installs what is missing, builds and runs.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
RELEASE_DIR := build/release
TEST_DIR := build/test
# The project `make demo` runs: make demo DEMO=examples/maze3d runs the 3D maze.
DEMO ?= examples/demo
DEMO_PROJECT := $(DEMO)

.PHONY: all deps demo test build build-test bench fuzz clean format install deb

all: build

deps:
	@./scripts/setup-deps.sh

$(RELEASE_DIR)/build.ninja: | deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_TESTS=OFF

$(TEST_DIR)/build.ninja: | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLE_SANITIZE=ON -DBRINDLE_TESTS=ON

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

demo: build
	./scripts/run-demo.sh $(RELEASE_DIR)/brindle $(DEMO_PROJECT)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	./bench/run.sh $(RELEASE_DIR)/brindle
	./bench/headless.sh $(RELEASE_DIR)/brindle
	./bench/run_folder.sh $(RELEASE_DIR)/brindle
	./bench/project_build.sh $(RELEASE_DIR)/brindle

# Installs brindle, its manual page and documents under PREFIX (DESTDIR is honoured).
# The installed executable is stripped: small enough to carry a game (`brindle build --runner`).
install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX) --strip

# A Debian package in build/release, depending on the libraries the executable links.
deb: build
	cd $(RELEASE_DIR) && cpack -G DEB

fuzz: deps
	./scripts/fuzz-loader.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
