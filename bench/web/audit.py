#!/usr/bin/python3
"""Lighthouse on the served page, for a phone and for a desktop: prints each category's
score, the audits that lost points, and the browser's own installability check (CDP
Page.getInstallabilityErrors, which Lighthouse no longer runs since its PWA category
went). Writes the full reports beside the installed Lighthouse.

    audit.py WEB_BUILD AUDIT_DIR

AUDIT_DIR holds node_modules/ with Lighthouse (make web-audit installs it there from
bench/web/lighthouse/package-lock.json). Chromium is Debian's."""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "web"))
import web_page  # noqa: E402


def lighthouse(audit_dir, url, preset):
    out = os.path.join(audit_dir, "lighthouse-%s.json" % preset)
    flags = "--headless=new" + (" --no-sandbox" if os.geteuid() == 0 else "")
    args = [os.path.join(audit_dir, "node_modules", ".bin", "lighthouse"), url, "--quiet",
            "--chrome-flags=" + flags, "--output=json", "--output-path=" + out]
    if preset == "desktop":
        args.append("--preset=desktop")
    subprocess.run(args, check=True, env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"))
    with open(out) as f:
        report = json.load(f)
    scores = " ".join("%s %d" % (k, round(100 * c["score"])) for k, c in report["categories"].items())
    print("lighthouse %s: %s" % (preset, scores))
    for key, audit in report["audits"].items():
        if (audit.get("score") is not None and audit["score"] < 1
                and audit.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")):
            print("  %s %.2f %s" % (key, audit["score"], audit.get("displayValue", "")))


def installability(url):
    driver = web_page.chromium()
    try:
        driver.get(url)
        web_page.wait_for(driver, "Module.page && Module.page.firstFrameAt")
        time.sleep(1)
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
        print("installable: %s; manifest errors: %s" % (
            "yes" if not errors else ", ".join(e["errorId"] for e in errors),
            ", ".join(e["message"] for e in manifest.get("errors", [])) or "none"))
    finally:
        driver.quit()


def main():
    web_build, audit_dir = (os.path.abspath(a) for a in sys.argv[1:3])
    with web_page.served(web_build) as url:
        for preset in ("mobile", "desktop"):
            lighthouse(audit_dir, url, preset)
        installability(url)


if __name__ == "__main__":
    main()
