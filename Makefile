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

# Until the application exists, the main program is the engine benchmark on a sample of
# 10,000 seeded records (the same work on the engine and on SQLite, with checksums).
run: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target engine_vs_sqlite
	$(RELEASE_DIR)/bench/run/engine_vs_sqlite 10000

bench: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@status=0; for b in $(RELEASE_DIR)/bench/run/*; do [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" || status=1; done; exit $$status

# The fuzz targets, built with clang and libFuzzer (and the sanitizers) in their own
# folder; each runs for FUZZ_SECONDS from its seed corpus. New inputs go to the build
# folder, the corpora in the repository stay as they are; a crash stops the run and
# leaves its input in the build folder.
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := filter definition table_files index_files blob_file rebuild export_calls template_design
fuzz:
	bash scripts/setup.sh fuzz
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSV_SANITIZE=ON -DSV_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/crashes/$$t; \
	  $(FUZZ_DIR)/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=20 \
	    -artifact_prefix=$(FUZZ_DIR)/crashes/$$t/ $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t; \
	done

clean:
	rm -rf build
