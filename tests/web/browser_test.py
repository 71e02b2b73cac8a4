#!/usr/bin/python3
"""The web view in a real browser: headless Chromium driven by Selenium, against a PostgreSQL
server of the test's own and two stations recording through vantrel-cli's simulated
instrument. Every wait is bounded; nothing is skipped: a missing part fails the test."""

import argparse
import http.cookiejar
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

PASSWORD = "browser test password"
# A place is at most 15 characters: the opening tag that would swallow the page after it.
SCRIPT_PLACE = "<script>alert()"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def cell_texts(d, css):
    """The texts of the elements a selector finds, read in one step in the page: the live
    updates may replace the elements at any moment, and a reference held across two calls
    goes stale."""
    return d.execute_script(
        "return Array.from(document.querySelectorAll(arguments[0]), e => e.innerText.trim());", css)


def wait_for(what, condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = condition()
        except StaleElementReferenceException:  # replaced by a live update meanwhile
            value = None
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


class Postgres:
    """initdb and pg_ctl in a fresh folder, a Unix socket only; as "nobody" when run as root."""

    def __init__(self):
        versions = sorted((int(v), v) for v in os.listdir("/usr/lib/postgresql") if v.isdigit())
        if not versions:
            fail("no PostgreSQL under /usr/lib/postgresql (install postgresql)")
        self.bin = "/usr/lib/postgresql/%s/bin" % versions[-1][1]
        self.folder = tempfile.mkdtemp(prefix="vpgw", dir="/tmp")
        self.account = None
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.account = (nobody.pw_uid, nobody.pw_gid)
            os.chown(self.folder, *self.account)
        data = self.folder + "/data"
        self.run([self.bin + "/initdb", "-D", data, "-U", "vantrel", "--auth=trust", "-E", "UTF8",
                  "--no-locale", "--no-sync"])
        self.run([self.bin + "/pg_ctl", "-D", data, "-l", self.folder + "/server.log", "-w", "-t",
                  "60", "-o", "-k %s -c listen_addresses= -p 5432 -c fsync=off" % self.folder,
                  "start"])
        self.run([self.bin + "/createdb", "-h", self.folder, "-p", "5432", "-U", "vantrel",
                  "history"])
        self.db = "postgresql:host=%s port=5432 user=vantrel dbname=history" % self.folder

    def _drop(self):
        if self.account:
            os.setgroups([])
            os.setgid(self.account[1])
            os.setuid(self.account[0])

    def run(self, argv):
        r = subprocess.run(argv, preexec_fn=self._drop, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            fail("%s: %s%s" % (" ".join(argv[:1]), r.stdout, r.stderr))

    def stop(self):
        subprocess.run([self.bin + "/pg_ctl", "-D", self.folder + "/data", "-m", "fast", "-w",
                        "-t", "60", "stop"], preexec_fn=self._drop, capture_output=True,
                       timeout=120)
        shutil.rmtree(self.folder, ignore_errors=True)


def record(cli, db, folder, place, product, count, sample=""):
    argv = [cli, "--demo", "--db", db, "poll", "--save", "--count", str(count), "--timeout",
            "60", "--place", place, "--product", product]
    if sample:
        argv += ["--sample", sample]
    r = subprocess.run(argv, cwd=folder, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail("station in %s: %s" % (folder, r.stderr))


def browser(language, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--window-size=1280,900", "--user-data-dir=" + tempfile.mkdtemp(prefix="vchr")]:
        options.add_argument(a)
    if os.getuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"intl.accept_languages": language,
                                              "download.default_directory": downloads})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def login(d, base, name="alice"):
    d.get(base + "/login")
    d.find_element(By.NAME, "name").send_keys(name)
    d.find_element(By.NAME, "password").send_keys(PASSWORD)
    d.find_element(By.CSS_SELECTOR, "form.login button").click()
    wait_for("the overview after the login", lambda: d.find_elements(By.ID, "week"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--web", required=True)
    p.add_argument("--cli", required=True)
    p.add_argument("--screenshots", default="")
    args = p.parse_args()
    for tool in ["/usr/bin/chromium", "/usr/bin/chromedriver"]:
        if not os.path.exists(tool):
            fail(tool + " is missing (scripts/deps.sh installs chromium and chromium-driver)")

    work = tempfile.mkdtemp(prefix="vweb")
    pg = Postgres()
    server = None
    drivers = []
    try:
        env = dict(os.environ, XDG_DATA_HOME=work + "/data", XDG_CONFIG_HOME=work + "/config")
        r = subprocess.run([args.web, "--db", pg.db, "users", "add", "alice"],
                           input=PASSWORD + "\n", capture_output=True, text=True, timeout=60,
                           env=env)
        if r.returncode != 0:
            fail("users add: " + r.stderr)
        log = open(work + "/web.log", "w+")
        server = subprocess.Popen([args.web, "--db", pg.db, "--listen", "127.0.0.1:0"],
                                  stdout=log, stderr=log, env=env)

        def port():
            log.seek(0)
            m = re.search(r"serving .* on http://127\.0\.0\.1:(\d+)", log.read())
            return m and int(m.group(1))
        base = "http://127.0.0.1:%d" % wait_for("the server to listen", port)

        for s in ["station1", "station2"]:
            os.makedirs(work + "/" + s)
        record(args.cli, pg.db, work + "/station1", "Depot 1", "AI-95", 2, "S-1")
        record(args.cli, pg.db, work + "/station2", SCRIPT_PLACE, "AI-92", 1)

        downloads = work + "/downloads"
        os.makedirs(downloads)
        d = browser("en-US,en", downloads)
        drivers.append(d)
        login(d, base)
        page = d.page_source
        for place in ["Depot 1", SCRIPT_PLACE]:
            cells = cell_texts(d, "#summary td")
            if place not in cells:
                fail("the overview does not show %r: %r" % (place, cells))
        try:
            d.switch_to.alert
            fail("the <script> place ran as a script")
        except NoAlertPresentException:
            pass
        if "&lt;script&gt;alert()" not in page:
            fail("the <script> place is not escaped in the page")
        total = int(d.find_element(By.ID, "week").text)
        if total != 3:
            fail("the overview counts %d results of the week, not 3" % total)
        if args.screenshots:
            d.save_screenshot(os.path.join(args.screenshots, "web_overview.png"))

        # The next result appears without a reload.
        d.execute_script("window.notReloaded = true;")
        wait_for("the live stream", lambda: d.find_element(By.ID, "live-state").text == "\u25CF"
                 or d.execute_script("return document.readyState") == "complete")
        record(args.cli, pg.db, work + "/station1", "Depot 1", "AI-95", 1, "S-1")
        wait_for("the new result on the open page",
                 lambda: d.find_element(By.ID, "week").text == "4", 30)
        if not d.execute_script("return window.notReloaded === true;"):
            fail("the page was reloaded")
        latest = cell_texts(d, "#latest td")
        if SCRIPT_PLACE not in latest:
            fail("the live table lost the <script> place as text: %r" % latest)

        # A CSV download holds the filtered rows.
        jar = http.cookiejar.CookieJar()
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))
        cookie = "; ".join("%s=%s" % (c["name"], c["value"]) for c in d.get_cookies())
        req = urllib.request.Request(base + "/results.csv?place=Depot+1", headers={"Cookie": cookie})
        csv = opener.open(req, timeout=30).read().decode("utf-8")
        rows = [line for line in csv.split("\n") if line]
        if len(rows) != 4 or not all(",Depot 1," in row or row.startswith("Depot 1,") for row in rows[1:]):
            fail("the CSV of Depot 1 holds %r" % rows)
        d.get(base + "/results?place=Depot+1")
        d.find_element(By.LINK_TEXT, "Download CSV").click()
        got = wait_for("the downloaded CSV", lambda: [f for f in os.listdir(downloads)
                                                       if f.endswith(".csv")], 30)
        with open(os.path.join(downloads, got[0]), encoding="utf-8") as f:
            if len([line for line in f.read().split("\n") if line]) != 4:
                fail("the browser's CSV download does not hold the three rows")
        if args.screenshots:
            d.save_screenshot(os.path.join(args.screenshots, "web_results.png"))
            d.get(base + "/sample?id=S-1")
            d.save_screenshot(os.path.join(args.screenshots, "web_sample.png"))
            d.get(base + "/trend?place=Depot+1&product=AI-95&quantity=RON")
            d.save_screenshot(os.path.join(args.screenshots, "web_trend.png"))

        # A withdrawn and an amended result, as the results page shows them: the withdrawn row
        # struck through with the word, when, who and why; the amended one with old -> new.
        r = subprocess.run([args.cli, "--db", pg.db, "history", "--place", "Depot 1"],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            fail("history listing: " + r.stderr)
        lines = [line for line in r.stdout.split("\n") if line]
        ids = [row.split(",")[lines[0].split(",").index("Id")] for row in lines[1:]]
        if len(ids) != 3:
            fail("the listing of Depot 1 holds %r" % lines)
        for argv in [["withdraw", ids[0], "--reason", "bubble in the cell", "--by", "Irina"],
                     ["amend", ids[1], "--note", "retest", "--reason", "told by phone", "--by",
                      "Irina"]]:
            r = subprocess.run([args.cli, "--db", pg.db, "history"] + argv, capture_output=True,
                               text=True, timeout=60)
            if r.returncode != 0:
                fail("history %s: %s" % (argv[0], r.stderr))
        d.get(base + "/results?place=Depot+1&withdrawn=also")
        withdrawn = d.find_elements(By.CSS_SELECTOR, "tr.withdrawn")
        amended = d.find_elements(By.CSS_SELECTOR, "tr.amended")
        if len(withdrawn) != 1 or len(amended) != 1:
            fail("the results page shows %d withdrawn and %d amended rows, not 1 and 1"
                 % (len(withdrawn), len(amended)))
        text = withdrawn[0].text.lower()
        if "withdrawn" not in text or "irina: bubble in the cell" not in text:
            fail("the withdrawn row reads %r" % text)
        struck = d.execute_script(
            "return getComputedStyle(arguments[0].querySelector('td')).textDecorationLine;",
            withdrawn[0])
        if "line-through" not in struck:
            fail("the withdrawn row is not struck through (%r)" % struck)
        text = amended[0].text.lower()
        if "amended" not in text or "retest" not in text or "told by phone" not in text:
            fail("the amended row reads %r" % text)
        d.get(base + "/results?place=Depot+1")
        if d.find_elements(By.CSS_SELECTOR, "tr.withdrawn"):
            fail("the results page shows the withdrawn result without being asked to")
        if args.screenshots:
            d.get(base + "/results?place=Depot+1&withdrawn=also")
            d.save_screenshot(os.path.join(args.screenshots, "web_results_withdrawn.png"))

        # The PDF protocol of a sample.
        req = urllib.request.Request(base + "/sample.pdf?id=S-1", headers={"Cookie": cookie})
        pdf = opener.open(req, timeout=60).read()
        if not pdf.startswith(b"%PDF"):
            fail("the sample's protocol is no PDF")

        # The Russian page is Russian.
        ru = browser("ru-RU,ru", downloads)
        drivers.append(ru)
        login(ru, base)
        heading = ru.find_element(By.TAG_NAME, "h1").text
        nav = ru.find_element(By.TAG_NAME, "nav").text
        if heading != "\u041e\u0431\u0437\u043e\u0440" or "Overview" in nav or "Results" in nav:
            fail("the Russian page shows %r / %r" % (heading, nav))
        if args.screenshots:
            ru.save_screenshot(os.path.join(args.screenshots, "web_overview_ru.png"))
        print("browser test passed: %d results, live update, CSV, PDF, Russian" % 4)
    finally:
        for d in drivers:
            d.quit()
        if server:
            server.terminate()
            try:
                server.wait(30)
            except subprocess.TimeoutExpired:
                server.kill()
        pg.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
