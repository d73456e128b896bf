# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local

.PHONY: deps configure build run test test-sanitize fuzz bench screenshots install package check-package clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DRB_WERROR=ON > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/ridgeback $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRB_SANITIZE=ON -DRB_BENCH=OFF -DRB_WERROR=ON > /dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) --timeout 900

# Every fuzz target for FUZZ_SECONDS (default 60) seconds, all at once, built with clang in build-fuzz.
fuzz: deps
	@tests/fuzz/run.sh

bench: build
	@scripts/bench.sh $(BUILD)

# The game under PREFIX: bin/ridgeback, share/ridgeback/, the menu entry, icons, metainfo and manual
# page. DESTDIR, when set, goes in front of every path (for packagers).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package: $(BUILD)/package/ridgeback_<version>_<arch>.deb.
package: build
	@cmake --build $(BUILD) --target package

# The package's checks (lintian, its content, a start of the game from it); CI runs them.
check-package: package
	@packaging/check-package.sh $(BUILD)

# The README's pictures, drawn offscreen into docs/screenshots/ (the same build draws the same pictures).
screenshots: build
	@scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
