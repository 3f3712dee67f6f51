# Velmora: the commands a developer and CI run.
#   make demo    install what the demo needs, build its one module, run the demo game
#   make test    install, build, run every C++ and Python test (both interpreters),
#                then again built with AddressSanitizer and UBSan ($(BUILD_DIR)-asan),
#                each fuzz target once over its corpus (with clang), and the
#                delivery tests: the wheels, `pip install .` and `make demo`
#   make wheels  a wheel per interpreter in dist/, installable without a compiler
#   make fuzz    build the fuzz targets with clang and run each for FUZZ_SECONDS, then
#                compare push-out with the plain procedures on PUSHOUT_ROUNDS random scenes
#   make deps    install the Debian and Python dependencies of everything
#   make build   configure and build both modules and the C++ tests
#   make bench   build and run the benchmarks
#   make soak    build and run the long-run memory soak (a few minutes)
# PYTHON313 / PYTHON311 override the interpreters that are found.

BUILD_DIR ?= build
ASAN_BUILD_DIR ?= $(BUILD_DIR)-asan
FUZZ_BUILD_DIR ?= $(BUILD_DIR)-fuzz
# Beside the wheels' build folders ($(BUILD_DIR)/<wheel tag>, see pyproject.toml):
# at the same depth, ccache finds the objects they compiled.
DEMO_BUILD_DIR ?= $(BUILD_DIR)/demo
WHEEL_DIR ?= dist
FUZZ_SECONDS ?= 60
# make test runs 40 rounds of the push-out comparison; make fuzz this many.
PUSHOUT_ROUNDS ?= 4000
CLANG_C ?= clang
CLANG_CXX ?= clang++
FUZZ_TARGETS := fuzz_shader_source fuzz_image_decode fuzz_font_atlas
FUZZ_TARGETS += fuzz_sound_decode
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PY313 := $(shell scripts/find-python.sh 3.13)
PY311 := $(shell scripts/find-python.sh 3.11)
# The interpreter that runs the demo and benchmarks: 3.13 where there is one.
PY := $(or $(PY313),$(PY311))

# The Release builds (the wheels, the demo) compile the same engine objects
# for every interpreter; ccache, where installed, compiles them once. Paths
# under the source tree are hashed relative to it.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(CURDIR)/$(BUILD_DIR)/ccache

.PHONY: all deps deps-demo build build-asan build-fuzz test run-plain-tests test-asan run-asan-tests test-fuzz test-delivery run-delivery-tests fuzz demo wheels bench soak stubs clean check-pythons

all: build

check-pythons:
	@[ -n "$(PY313)" ] || echo "note: no Python 3.13 found: velmora_py313 is skipped (set PYTHON313 to choose one)"
	@[ -n "$(PY311)" ] || echo "note: no Python 3.11 found: velmora_py311 is skipped (set PYTHON311 to choose one)"
	@[ -n "$(PY)" ] || { echo "error: neither Python 3.13 nor Python 3.11 was found"; exit 1; }

deps: check-pythons
	scripts/install-deps.sh all $(PY313) $(PY311)

# Only what building one module and running the demo needs.
deps-demo: check-pythons
	scripts/install-deps.sh demo $(PY)

build: deps
	cmake -S . -B $(BUILD_DIR) -DVELMORA_PYTHON313="$(PY313)" -DVELMORA_PYTHON311="$(PY311)"
	cmake --build $(BUILD_DIR) -j $(JOBS)

# -O1 and line tables only: the sanitized build is for finding faults, and
# builds in about half the time of an optimised one with full debug info.
build-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
	  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1" \
	  -DVELMORA_PYTHON313="$(PY313)" -DVELMORA_PYTHON311="$(PY311)"
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)

# The fuzz targets need clang (libFuzzer); `make deps` installs it. CC and
# CXX choose the compilers when the build folder is first configured.
build-fuzz: deps
	@command -v $(CLANG_CXX) >/dev/null || { echo "error: $(CLANG_CXX) not found (run make deps)"; exit 1; }
	CC=$(CLANG_C) CXX=$(CLANG_CXX) cmake -S . -B $(FUZZ_BUILD_DIR) -DVELMORA_FUZZ=ON
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)

# The suites spend much of their time waiting on their X servers, not on the
# CPU: the wheels build while the plain suites run, and the sanitized suites,
# the fuzz targets and the delivery tests (which build `pip install .`) run
# side by side.
test: build
	$(MAKE) --no-print-directory -j 2 --output-sync=target run-plain-tests wheels
	$(MAKE) --no-print-directory build-asan
	$(MAKE) --no-print-directory -j 2 --output-sync=target run-asan-tests test-fuzz run-delivery-tests

# The suites side by side, each Python suite with its own Xvfb (the run-*
# targets build nothing themselves).
run-plain-tests:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run-asan-tests:
	cd $(ASAN_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	$(MAKE) --no-print-directory run-asan-tests

# Each fuzz target once over its seeds and regression cases (skipped, with a
# note, where there is no clang).
test-fuzz: deps
	@if ! command -v $(CLANG_CXX) >/dev/null; then echo "note: no $(CLANG_CXX): the fuzz targets are not built"; else \
	  $(MAKE) --no-print-directory build-fuzz && cd $(FUZZ_BUILD_DIR) && ctest --output-on-failure; fi

# New inputs go to $(FUZZ_BUILD_DIR)/corpus/<target>, crashes to
# $(FUZZ_BUILD_DIR)/artifacts/<target>; once fixed, a crash is copied to
# tests/fuzz/corpus/<target without fuzz_>/ as regression-*.
fuzz: build-fuzz build
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD_DIR)/corpus/$$t $(FUZZ_BUILD_DIR)/artifacts/$$t; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  $(FUZZ_BUILD_DIR)/$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -malloc_limit_mb=4096 -timeout=20 \
	    -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/$$t/ -print_final_stats=1 \
	    $(FUZZ_BUILD_DIR)/corpus/$$t tests/fuzz/corpus/$${t#fuzz_} || exit 1; \
	done
	@echo "== push-out against the plain procedures, $(PUSHOUT_ROUNDS) rounds"
	VELMORA_PUSHOUT_ROUNDS=$(PUSHOUT_ROUNDS) $(PY) scripts/xvfb-run.py $(BUILD_DIR)/tests/velmora_cpp_tests \
	  --gtest_filter='CollisionTest.PushOut*'

# The demo's interpreter gets its module, optimised and without debug info;
# no other module, no tests, no benchmarks.
demo: deps-demo
	cmake -S . -B $(DEMO_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
	  -DVELMORA_PYTHON313="$(PY313)" -DVELMORA_PYTHON311="$(if $(PY313),,$(PY311))" \
	  $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
	cmake --build $(DEMO_BUILD_DIR) -j $(JOBS)
	PYTHONPATH=$(DEMO_BUILD_DIR)/python $(PY) scripts/run-demo.py $(PY) examples/demo.py

# One wheel per interpreter in $(WHEEL_DIR), built like `pip install .` and
# repaired by auditwheel (scripts/make-wheels.py says how).
wheels: deps
	$(PY) scripts/make-wheels.py $(WHEEL_DIR) $(PY313) $(PY311)

# Each way a user gets the engine, done as a user does it (tests/delivery):
# every wheel and `pip install .` into a fresh venv, and `make demo` headless.
test-delivery: wheels
	$(MAKE) --no-print-directory run-delivery-tests

run-delivery-tests:
	VELMORA_WHEEL_DIR="$(abspath $(WHEEL_DIR))" VELMORA_DEMO_BUILD_DIR="$(abspath $(DEMO_BUILD_DIR))" \
	  VELMORA_PYTHONS="$(PY) $(filter-out $(PY),$(PY313) $(PY311))" \
	  $(PY) scripts/xvfb-run.py $(PY) -m pytest -q -p no:cacheprovider tests/delivery

bench: build
	$(PY) scripts/xvfb-run.py $(BUILD_DIR)/bench/velmora_bench_renderer
	$(PY) scripts/xvfb-run.py $(BUILD_DIR)/bench/velmora_bench_collision
	$(PY) scripts/xvfb-run.py $(BUILD_DIR)/bench/velmora_bench_sheets
	$(BUILD_DIR)/bench/velmora_bench_audio
	PYTHONPATH=$(BUILD_DIR)/python VELMORA_BENCH_DIR=$(BUILD_DIR)/bench $(PY) scripts/xvfb-run.py $(PY) bench/run_all.py

# Regenerates bindings/stubs/ from the built modules (commit the result).
stubs: build
	$(if $(PY313),$(PY313) scripts/make-stubs.py $(BUILD_DIR))
	$(if $(PY311),$(PY311) scripts/make-stubs.py $(BUILD_DIR))

soak: build
	PYTHONPATH=$(BUILD_DIR)/python $(PY) scripts/xvfb-run.py $(PY) scripts/soak.py $(SOAK_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR) $(WHEEL_DIR)
