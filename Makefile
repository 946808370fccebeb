# The sub-makes of the build say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory

BUILD ?= build
JOBS ?= $(shell nproc)
SANITIZE ?= OFF

.PHONY: setup configure build test run clean

setup:
	@bash scripts/setup.sh

# Line tables are the debug information kept (backtraces and sanitizer reports still name file and line):
# full information made compiling about a tenth slower and the objects five times larger.
configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
		-DKESTROVA_SANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Builds the program alone, not the tests.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kestrova
	@bash scripts/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
