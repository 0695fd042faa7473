# The two everyday commands: `make play` (build, then a local game in build/door) and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all play test bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: all
	cd $(BUILD)/door && ../lexidoor LOCAL

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(BUILD) -j $(JOBS) --target lexi_bench
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
