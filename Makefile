# The two commands a new user needs: `make run` and `make test`.
.PHONY: deps configure build run test bench asan format world art
JOBS ?= $(shell nproc)

deps:
	@./tools/install-deps.sh

configure:
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: deps build
	./build/schoolday $(ARGS)

# Everything but the long soak runs (`ctest -L long` in build/ runs those).
test: deps build
	cd build && ctest --output-on-failure -j $(JOBS) -LE long

bench: deps build
	@for b in build/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_repetitions=5 \
	    --benchmark_report_aggregates_only=true || exit 1; done

# The tests under the sanitizers, the desktop frontend's among them (they start their own
# Xvfb; without one on the machine they skip).
asan: deps
	cmake --preset asan >/dev/null && cmake --build --preset asan -j $(JOBS) && \
	  cd build-asan && ctest --output-on-failure -j $(JOBS) -LE 'long|scenario'

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Regenerates the committed models, pictures and sounds (tools/artgen/README.md).
art:
	python3 tools/artgen/artgen.py

# Rewrites the day's places (content/templates/Home, Street, School, Mall) from tools/world.
world:
	@python3 tools/world/world.py
