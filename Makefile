# The two everyday commands: `make test` and `make run`; `make bench` for the
# benchmarks (`make bench ONLY=engine/qec` for one folder's, or
# `make bench ONLY=BM_QecLargeMemoryDecode` for those a name or a regular
# expression over names matches; it says how long the whole ran). Each one sets
# up what is missing first. `make format` lays out the C++ lines a branch
# changed.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release
CMAKE_GEN := -G Ninja

.PHONY: setup test page-test page-bench run bench format configure-test configure-release clean

setup:
	@bash scripts/setup

# The test configuration makes a warning of our own C++ an error: a test
# folder configured before that was asked for keeps printing them (`make clean`).
$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" \
	  -DVELMORA_SANITIZE=ON -DVELMORA_BATCHED=ON -DVELMORA_LLD=ON \
	  -DVELMORA_TESTS_UNOPTIMISED=ON -DVELMORA_SHARED_ENGINE=ON -DVELMORA_WARNINGS_AS_ERRORS=ON

# The release configuration compiles in unity batches as the test configuration
# does, and `run` and `bench` build only the targets they start: a fresh clone's
# `make run` compiles the application alone, not every test. A release folder
# configured before the batches were asked for keeps compiling file by file,
# which is slower only when it builds from nothing (`make clean` starts it anew).
$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DVELMORA_BATCHED=ON

test: setup $(TEST_DIR)/build.ninja
	bash scripts/build-and-test $(TEST_DIR) $(JOBS)

# The page: its build, its unit tests and its tests in headless Chromium, after
# the engine has written its answers for the page tests' stand-in bridge.
PAGE_TESTS = cd web && npm run --silent build && npm test && npm run --silent test:page

page-test: setup $(TEST_DIR)/build.ninja
	bash scripts/engine-answers $(TEST_DIR) $(JOBS)
	$(PAGE_TESTS)

run: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kiv-quantum-desktop
	exec $(RELEASE_DIR)/kiv-quantum-desktop/kiv-quantum-desktop

# The page build's benchmark (the size of every script and of what the entry script loads
# first) needs no C++ build; `make bench` prints it first when ONLY is empty.
page-bench: setup
	cd web && npm run --silent bench

# ONLY: a folder (`engine/qec`, `zuverur_match`, `kiv-quantum-qpu/src/job`: its
# benchmarks and those of the folders under it) or a benchmark's name (each folder
# that has one it matches runs those alone); empty, every benchmark. See scripts/bench.
ONLY ?=

bench: setup $(RELEASE_DIR)/build.ninja
	bash scripts/bench $(RELEASE_DIR) $(JOBS) "$(ONLY)"

# Formats, by .clang-format, only the C++ lines (.cpp, .hpp) that differ from the
# merge base of this branch and FORMAT_BASE (main), never the whole tree: with
# `git clang-format` when it is installed, which formats the staged version of
# those lines into the working tree (stage your changes first; it leaves a file
# with unstaged changes alone and says so), else with clang-format-diff over the
# working tree's diff against that base.
FORMAT_BASE ?= main

format:
	@base=$$(git merge-base HEAD $(FORMAT_BASE)) || exit 1; \
	if git clang-format -h >/dev/null 2>&1; then \
	  git clang-format --extensions cpp,hpp $$base; \
	else \
	  git diff -U0 --no-color $$base -- '*.cpp' '*.hpp' | clang-format-diff -p1 -i; \
	fi

clean:
	rm -rf build
