# ulvet-dlms: `make run` installs the dependencies, builds and starts the
# workbench; `make test` installs the dependencies, builds and runs every test;
# `make test-tsan` builds the tests that run threads with ThreadSanitizer in a
# build folder of their own and runs them; `make test-ubsan` does the same for
# the tests of the files, the link and the client with the
# UndefinedBehaviorSanitizer.

BUILD ?= build
# The workbench's program folder for `make run` (settings and meter tree).
RUN_HOME ?= $(BUILD)/run-home
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# The ThreadSanitizer build: the test folders TSAN_FOLDERS that run threads
# (the ports, the link and the client in comm, end to end in e2e, the window's
# host and workers in shell and frames), with the window built (TSAN_GUI). The
# core alone: TSAN_GUI=OFF TSAN_FOLDERS="comm;e2e". Qt's own locks are
# invisible to the sanitizer: tests/tsan_qt.supp names the frames inside Qt.
TSAN_BUILD ?= build-tsan
TSAN_FOLDERS ?= comm;e2e;shell;frames
TSAN_GUI ?= ON

# The UndefinedBehaviorSanitizer build: the test folders UBSAN_FOLDERS (the XML
# store and the meter profile in services, the ports, the link and the client
# in comm, the meter files in shell), where any report fails its test. It
# picks its folders as the ThreadSanitizer build does (their tests carry the
# label "threads" in that build folder).
UBSAN_BUILD ?= build-ubsan
UBSAN_FOLDERS ?= services;comm;shell

APT_PACKAGES := g++ cmake ninja-build pkg-config \
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev \
    libpugixml-dev libxlsxwriter-dev libgtest-dev libgmock-dev \
    xvfb xauth fonts-dejavu-core socat unzip

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run test test-tsan test-ubsan clean

deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "installing:$$missing"; \
	    $(SUDO) apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	sh data/run-demo.sh $(BUILD) $(RUN_HOME)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DULVET_SANITIZE=thread -DULVET_BUILD_GUI=$(TSAN_GUI) \
	    "-DULVET_THREAD_TEST_FOLDERS=$(TSAN_FOLDERS)"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target thread_tests
	cd $(TSAN_BUILD) && \
	    TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan_qt.supp $(TSAN_OPTIONS)" \
	    ctest --output-on-failure -j $(JOBS) --timeout 600 -L threads

test-ubsan: deps
	cmake -S . -B $(UBSAN_BUILD) -G Ninja -DULVET_SANITIZE=undefined -DCMAKE_CXX_FLAGS=-fno-sanitize-recover=all \
	    "-DULVET_THREAD_TEST_FOLDERS=$(UBSAN_FOLDERS)"
	cmake --build $(UBSAN_BUILD) -j $(JOBS) --target thread_tests
	cd $(UBSAN_BUILD) && UBSAN_OPTIONS="print_stacktrace=1 $(UBSAN_OPTIONS)" \
	    ctest --output-on-failure -j $(JOBS) --timeout 600 -L threads

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(UBSAN_BUILD)
