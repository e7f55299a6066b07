# The two everyday commands: `make run` and `make test`. Each installs what it needs first.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
RELEASE_DIR := build/release
CMAKE_GEN := -G Ninja

.PHONY: setup run test bench fuzz dist try-setup clean

setup:
	bash scripts/setup.sh

# Every test in both builds: the Debug build with AddressSanitizer and UBSan, and the
# Release build that `make run` and `make dist` ship. Both are built before either runs,
# and each build's suite checks its programs for names defined twice differently.
test: setup
	cmake -S . -B $(ASAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cd $(RELEASE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The application Quellant on a sample machine in build/run: the demo tables in
# build/run/tables and a machine folder whose registry holds the application's key (so
# its settings and recent tables are kept from one run to the next). The build puts the
# table designer's scratch table and the engine library beside the program. Quellant
# starts with the tables fish and customer open. Without a display it runs under
# xvfb-run, saves a picture of its main window to build/quellant_run.png and ends.
RUN_DIR := $(CURDIR)/build/run
QUELLANT := $(CURDIR)/$(RELEASE_DIR)/app/Quellant
RUN_ENV := SV_MACHINE_FOLDER=$(RUN_DIR)/machine
run: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target Quellant svdemotables svmachinekey
	mkdir -p $(RUN_DIR)/tables $(RUN_DIR)/machine
	[ -f $(RUN_DIR)/tables/fish.svi ] || $(RELEASE_DIR)/tools/svdemotables $(RUN_DIR)/tables > /dev/null
	$(RUN_ENV) $(RELEASE_DIR)/tools/svmachinekey HKEY_CURRENT_USER 'Software\Corva\Quellant'
	@cd $(RUN_DIR) && if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(RUN_ENV) $(QUELLANT) tables/fish.svi tables/customer.svi; \
	else \
	  echo "No display: running Quellant under xvfb-run; its main window is saved to build/quellant_run.png"; \
	  $(RUN_ENV) QUELLANT_SCREENSHOT=$(CURDIR)/build/quellant_run.png \
	    xvfb-run -a -s "-screen 0 1024x768x24" $(QUELLANT) tables/fish.svi tables/customer.svi && \
	  echo "Saved build/quellant_run.png"; \
	fi

bench: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@status=0; for b in $(RELEASE_DIR)/bench/run/*; do [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" || status=1; done; exit $$status

# The fuzz targets, built with clang and libFuzzer (and the sanitizers) in their own
# folder; each runs for FUZZ_SECONDS (five minutes unless given) from its seed corpus. New inputs go to the build
# folder, the corpora in the repository stay as they are; a crash stops the run and
# leaves its input in the build folder.
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS := filter definition table_files index_files old_index_files blob_file rebuild export_calls merge_doc wpdat_names \
  form_text language_text archive report_file \
  text_split date_text store_text template_design \
  paradox_table core_format rich_text field_text key_text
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

# The product's distribution in build/dist: a Release build of the setup program and of
# everything it installs, the product's files staged as the install definition's source
# folders (build/release/SndvlDist), and the setup program's own build (-b) on a machine
# folder seeded for it (build/dist-machine): setup.exe with setup.1 and files.1 behind
# it, and the two archives beside it.
DIST_DIR := $(CURDIR)/build/dist
dist: setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target sndvl_stage SndvlDist SndvlInstall DornwellLoadProgram
	$(RELEASE_DIR)/installer/wizard/SndvlDist $(CURDIR)/build/dist-machine $(CURDIR)/$(RELEASE_DIR)/SndvlDist \
	  $(RELEASE_DIR)/installer/wizard/SndvlInstall $(RELEASE_DIR)/installer/engine/DornwellLoadProgram $(DIST_DIR)

# The distribution of build/dist tried on a sample machine (build/try-setup/machine: the
# version 4 IDE, the distribution copied into its C:\DIST) by running its setup.exe under
# xvfb-run: the setup goes through its pages by itself, saves a picture of each window in
# build/try-setup/pictures and installs the product; then SndvlTryout says what was
# installed and how to start or remove it. Needs make dist first.
TRY_DIR := $(CURDIR)/build/try-setup
try-setup:
	@[ -f $(DIST_DIR)/setup.exe ] || { echo "No distribution in build/dist: run make dist first"; exit 1; }
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target SndvlTryout
	xvfb-run -a -s "-screen 0 1024x768x24" $(RELEASE_DIR)/installer/wizard/SndvlTryout \
	  $(TRY_DIR)/machine $(DIST_DIR) $(TRY_DIR)/pictures

clean:
	rm -rf build
