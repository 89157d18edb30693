# make play: build and run the game.   make test: build and run every test.
# make deb: the Debian package in build/deb.   make screens: the README's pictures.
# make web: the game as a web page in build-web/.   make web-play: serve it here.
# make fuzz: each fuzz target for FUZZ_SECONDS under ASan/UBSan (clang, in build-fuzz/).
# make ssh-host PORT=N (as root): players reach the game with ssh -p N quimble@127.0.0.1
# (docs/hosting.md); make ssh-host-stop takes it all away.
# make tidy: a Release build in build-tidy/ that fails on any warning, then clang-tidy on it.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
TIDY_BUILD ?= build-tidy
FUZZ_SECONDS ?= 60
WEB_BUILD ?= build-web
WEB_PORT ?= 8765
# Debian's em++ runs on node with Debian's acorn; another node on the PATH finds it here.
WEB_ENV = NODE_PATH=/usr/share/nodejs
JOBS ?= $(shell nproc)
# The package is checked by lintian; its tests are those of make test.
DEB_BUILD_OPTIONS ?= nocheck
VERSION = $(shell sed -n '/^project/s/.*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Ninja where installed: the compiler's progress on one line each, no directory noise.
GENERATOR = $$(command -v ninja >/dev/null && echo -G Ninja)
QUIET_MAKE = $$(command -v ninja >/dev/null || echo -- --no-print-directory)
# The screenshots are drawn with the font the package recommends, the same everywhere.
SCREENS_FONT = /usr/share/consolefonts/Unifont-APL8x16.psf.gz

.PHONY: all deps play-deps deb-deps build game play test test-sanitize fuzz install deb screens clean web-deps web web-play test-web web-audit web-screens ssh-host ssh-host-stop

all: build

deps:
	@scripts/ensure-deps test
play-deps:
	@scripts/ensure-deps play
deb-deps:
	@scripts/ensure-deps deb

$(BUILD)/CMakeCache.txt:
	@scripts/ensure-deps play
	@echo "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Just the game and its pictures.
game: play-deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target quimble quimble_pictures $(QUIET_MAKE)

play: game
	./$(BUILD)/quimble

# Configured again, so tests left out by a make play without GoogleTest come in.
build: deps $(BUILD)/CMakeCache.txt
	@cmake $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET_MAKE)

# One line of progress, then the count and each skip with its reason; the log is in
# $(BUILD)/test.log and each failed test's output is shown.
test: build
	@scripts/run-tests $(BUILD) $(JOBS)

test-sanitize: deps
	@echo "Configuring $(SANITIZE_BUILD)/"
	@cmake -S . -B $(SANITIZE_BUILD) $$(test -f $(SANITIZE_BUILD)/CMakeCache.txt || echo $(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=Debug -DQUIMBLE_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) $(QUIET_MAKE)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  scripts/run-tests $(SANITIZE_BUILD) $(JOBS)

fuzz:
	@scripts/ensure-deps fuzz
	@echo "Configuring $(FUZZ_BUILD)/"
	@cmake -S . -B $(FUZZ_BUILD) $$(test -f $(FUZZ_BUILD)/CMakeCache.txt || echo $(GENERATOR)) \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIMBLE_FUZZ=ON \
	  -DQUIMBLE_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quimble_fuzzers $(QUIET_MAKE)
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The project's own flags with -Werror, so a warning stops it; then .clang-tidy's checks
# over every source of that build (scripts/tidy), which print nothing when all is clean.
.PHONY: tidy
tidy:
	@scripts/ensure-deps tidy
	@echo "Configuring $(TIDY_BUILD)/"
	@cmake -S . -B $(TIDY_BUILD) $$(test -f $(TIDY_BUILD)/CMakeCache.txt || echo $(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=Release -DQUIMBLE_WERROR=ON >/dev/null
	@cmake --build $(TIDY_BUILD) -j $(JOBS) $(QUIET_MAKE)
	scripts/tidy $(TIDY_BUILD) $(JOBS)

install: build
	cmake --install $(BUILD)

# The package is built from a copy of the sources inside build/deb, so nothing outside
# build/ is touched; build/deb/quimble_<version>_<arch>.deb is left there.
deb: deb-deps
	rm -rf $(BUILD)/deb
	mkdir -p $(BUILD)/deb/quimble-$(VERSION)
	tar --exclude=./.git --exclude='./build*' -cf - . | tar -C $(BUILD)/deb/quimble-$(VERSION) -xf -
	cd $(BUILD)/deb/quimble-$(VERSION) && \
	  DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS)" dpkg-buildpackage -b -us -uc -j$(JOBS)
	lintian --fail-on error,warning $(BUILD)/deb/quimble_$(VERSION)*.deb
	@echo "Install it with: sudo apt-get install ./$$(ls $(BUILD)/deb/quimble_$(VERSION)_*.deb)"
	@echo "(quimble-dbgsym beside it holds only the debug symbols)"

# Redraws the README's five docs/screens/*.png from scripted games; fails when one changed.
screens: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target quimble-readme-screens quimble_pictures $(QUIET_MAKE)
	QUIMBLE_FONT=$(SCREENS_FONT) $(BUILD)/app/quimble-readme-screens $(BUILD)/share/quimble docs/screens

web-deps:
	@scripts/ensure-deps web

# The page needs a native build for its font and pictures.
web: web-deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target quimble-web-font quimble-icon quimble_pictures $(QUIET_MAKE)
	@echo "Configuring $(WEB_BUILD)/"
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $$(test -f $(WEB_BUILD)/CMakeCache.txt || echo $(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=Release -DQUIMBLE_HOST_BUILD=$(abspath $(BUILD)) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) $(QUIET_MAKE)

# Served as a static host would: the gzip copies, cache lifetimes by file.
web-play: web
	python3 frontend/web/static_host.py $(WEB_BUILD) $(WEB_PORT)

# Headless Chromium plays the page (Debian's selenium and chromedriver), and checks it
# as a screen reader meets it (axe-core from npm, by scripts/ensure-axe).
test-web: web
	@cmake --build $(BUILD) -j $(JOBS) --target quimble-screenshot quimble-web-reference $(QUIET_MAKE)
	@scripts/ensure-axe
	/usr/bin/python3 tests/web/web_test.py $(WEB_BUILD) $(BUILD)
	/usr/bin/python3 tests/web/phone_test.py $(WEB_BUILD) $(BUILD)
	/usr/bin/python3 tests/web/a11y_test.py $(WEB_BUILD)

# The host's own sshd on 127.0.0.1:PORT, the player's user and its jail (scripts/ssh-host).
ssh-host: game
	@test -n "$(PORT)" || { echo "make ssh-host needs PORT=N, the port sshd listens on" >&2; exit 2; }
	@scripts/ensure-deps ssh
	scripts/ssh-host start --port $(PORT) --game $(BUILD)/quimble

ssh-host-stop:
	scripts/ssh-host stop

# The phone test's portrait and landscape shots, into docs/screens/.
web-screens: web
	@cmake --build $(BUILD) -j $(JOBS) --target quimble-screenshot quimble-web-reference $(QUIET_MAKE)
	/usr/bin/python3 tests/web/phone_test.py $(WEB_BUILD) $(BUILD) docs/screens

# Lighthouse (npm's, from the lock file in bench/web/lighthouse/, into $(AUDIT_BUILD)/)
# on the served page for a phone and a desktop, with Debian's Chromium. Not run by CI.
AUDIT_BUILD ?= build-audit
web-audit: web
	@scripts/ensure-deps audit
	@mkdir -p $(AUDIT_BUILD)
	@if ! cmp -s bench/web/lighthouse/package-lock.json $(AUDIT_BUILD)/package-lock.json \
	    || [ ! -x $(AUDIT_BUILD)/node_modules/.bin/lighthouse ]; then \
	  cp bench/web/lighthouse/package.json bench/web/lighthouse/package-lock.json $(AUDIT_BUILD)/ && \
	  (cd $(AUDIT_BUILD) && npm ci --ignore-scripts --no-audit --no-fund); fi
	/usr/bin/python3 bench/web/audit.py $(WEB_BUILD) $(AUDIT_BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WEB_BUILD) $(FUZZ_BUILD) $(TIDY_BUILD) $(AUDIT_BUILD)
