# Velmora: the commands a developer and CI run.
#   make demo    install what is missing, build, run the demo game
#   make test    install, build, run every C++ and Python test (both interpreters)
#   make deps    install the Debian and Python dependencies
#   make build   configure and build both modules and the C++ tests
#   make bench   build and run the benchmarks
#   make soak    build and run the long-run memory soak (a few minutes)
# PYTHON313 / PYTHON311 override the interpreters that are found.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PY313 := $(shell scripts/find-python.sh 3.13)
PY311 := $(shell scripts/find-python.sh 3.11)
# The interpreter that runs the demo and benchmarks: 3.13 where there is one.
PY := $(or $(PY313),$(PY311))

.PHONY: all deps build test demo bench soak stubs clean check-pythons

all: build

check-pythons:
	@[ -n "$(PY313)" ] || echo "note: no Python 3.13 found: velmora_py313 is skipped (set PYTHON313 to choose one)"
	@[ -n "$(PY311)" ] || echo "note: no Python 3.11 found: velmora_py311 is skipped (set PYTHON311 to choose one)"
	@[ -n "$(PY)" ] || { echo "error: neither Python 3.13 nor Python 3.11 was found"; exit 1; }

deps: check-pythons
	scripts/install-deps.sh $(PY313) $(PY311)

build: deps
	cmake -S . -B $(BUILD_DIR) -DVELMORA_PYTHON313="$(PY313)" -DVELMORA_PYTHON311="$(PY311)"
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure

demo: build
	PYTHONPATH=$(BUILD_DIR)/python $(PY) scripts/run-demo.py $(PY) examples/demo.py

bench: build
	$(PY) scripts/xvfb-run.py $(BUILD_DIR)/bench/velmora_bench_renderer
	$(PY) scripts/xvfb-run.py $(BUILD_DIR)/bench/velmora_bench_collision
	PYTHONPATH=$(BUILD_DIR)/python VELMORA_BENCH_DIR=$(BUILD_DIR)/bench $(PY) scripts/xvfb-run.py $(PY) bench/run_all.py

# Regenerates bindings/stubs/ from the built modules (commit the result).
stubs: build
	$(if $(PY313),$(PY313) scripts/make-stubs.py $(BUILD_DIR))
	$(if $(PY311),$(PY311) scripts/make-stubs.py $(BUILD_DIR))

soak: build
	PYTHONPATH=$(BUILD_DIR)/python $(PY) scripts/xvfb-run.py $(PY) scripts/soak.py $(SOAK_ARGS)

clean:
	rm -rf $(BUILD_DIR)
