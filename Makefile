# ulvet-dlms: `make run` installs the dependencies, builds and starts the
# workbench; `make test` installs the dependencies, builds and runs every test.

BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

APT_PACKAGES := g++ cmake ninja-build pkg-config \
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev \
    libpugixml-dev libxlsxwriter-dev libgtest-dev libgmock-dev \
    xvfb xauth fonts-dejavu-core socat unzip

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run test clean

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
	$(BUILD)/app/ulvet-dlms

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf $(BUILD)
