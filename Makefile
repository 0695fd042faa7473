# The everyday commands: `make play` (build the door, then a local game in build/door), `make
# test` (build everything, run every test), `make door` (the four programs and build/door
# alone) and `make install` (PREFIX, default /usr/local, and DESTDIR as usual).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all door play test bench install clean configure

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

door: configure
	cmake --build $(BUILD) -j $(JOBS) --target lexicade_door

play: door
	cd $(BUILD)/door && ../lexidoor LOCAL

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(BUILD) -j $(JOBS) --target lexi_bench
	bash bench/run.sh $(BUILD)

# Installs only what `make door` builds; the tests are not needed for it.
install: door
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target install/fast

clean:
	rm -rf $(BUILD)
