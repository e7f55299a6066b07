# The two everyday commands: `make run` and `make test`. Each installs what it needs first.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
RELEASE_DIR := build/release
CMAKE_GEN := -G Ninja

.PHONY: setup run test bench fuzz clean

setup:
	bash scripts/setup.sh

test: setup
	cmake -S . -B $(ASAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target svsmoke
	$(RELEASE_DIR)/tools/svsmoke

bench: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@echo "No benchmarks yet."

fuzz: setup
	@echo "No fuzz targets yet."

clean:
	rm -rf build
