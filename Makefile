# The two entry points of the README. Everything else lives in scripts/.
.PHONY: run test build

build:
	scripts/setup.sh
	scripts/build.sh build

run: build
	scripts/run.sh

test:
	scripts/test-all.sh
