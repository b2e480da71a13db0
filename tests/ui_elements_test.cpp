// The shared elements in the real program's page: strip cards, the speed gauge and the reboot
// dialog, drawn with the real stylesheets. Set QUILM_SHOT_DIR to keep screenshots for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "support/ui_app.hpp"

namespace {

// Does nothing when the variable is unset or empty, so an ordinary run writes no files. The ASSERT
// works here because the helper returns void: a failed screenshot marks the test as failed and
// leaves this helper, but the test carries on after the call.
void keep_screenshot(testsupport::UiApp& app, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (!dir || !*dir) return;
    auto png = app.screenshot_png();
    ASSERT_TRUE(png) << png.error();
    // The stream is a temporary, so the picture is flushed and closed by the end of this
    // statement. The directory has to exist already.
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << *png;
}

// Both consent questions answered, so that nothing of the start-up covers the test's stage.
nlohmann::json answered_config() {
    // A list of pairs that each start with a string becomes a JSON object, not an array. The
    // recorded answer is a refusal: asked, but not enabled.
    nlohmann::json answered = {{"enabled", false},
                               {"consent_asked", true},
                               {"consent_at", "2026-01-01T00:00:00.000Z"},
                               {"consent_version", "1.0"}};
    // The language is fixed because the test compares English texts such as "Saved" and "Reboot
    // failed".
    return {{"analytics", answered}, {"hardware_insights", answered}, {"language", "en"}};
}

// A stage above whatever the page shows, with the real stylesheets and the elements registered.
constexpr const char* kStage = R"JS(
    for (const href of ['/css/foundation.css', '/css/theme.css', '/css/components.css']) {
      if (document.querySelector(`link[href="${href}"]`)) continue;
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = href;
      document.head.appendChild(link);
      await new Promise((resolve) => { link.onload = resolve; link.onerror = resolve; });
    }
    const { initI18n } = await import('/js/core/i18n.js');
    const { initFoundation } = await import('/js/app/foundation.js');
    const { registerSharedElements } = await import('/js/components/shared-elements.js');
    await initI18n('en');
    initFoundation();
    registerSharedElements();
    document.documentElement.classList.add('ready');
    const stage = document.createElement('div');
    stage.id = 'test-stage';
    stage.style.cssText = 'position:fixed;inset:0;z-index:1200;display:flex;gap:28px;padding:20px;background:var(--color-bg-primary);overflow:hidden';
    stage.innerHTML = `
      <aside id="strip" style="width:200px;display:flex;flex-direction:column;gap:8px;flex:none">
        <metric-card id="c-download" label="Download" colour="cyan" unit="Mbps" max="300"></metric-card>
        <metric-card id="c-upload" label="Upload" colour="cyan" unit="Mbps" max="40"></metric-card>
        <metric-card id="c-latency" label="Latency" colour="yellow" peak-glyph="▼" unit="ms" max="100" value="0"></metric-card>
        <metric-card id="c-drop" label="Drop Rate" colour="green" unit="%" max="10" value="0.00"></metric-card>
        <power-card id="c-power" label="Power" max="150"></power-card>
        <obstruction-card id="c-obstruction" label="Obstruction"></obstruction-card>
        <location-card id="c-location" label="Location"></location-card>
        <strip-footer id="c-footer"></strip-footer>
      </aside>
      <section id="gauges" style="display:flex;gap:24px;align-items:flex-start"></section>`;
    document.body.appendChild(stage);
    const all = [...stage.querySelectorAll('metric-card,power-card,obstruction-card,location-card,strip-footer')];
    for (let i = 0; i < 500 && !all.every((el) => el.mounted); i += 1) await new Promise((r) => setTimeout(r, 10));
    return all.every((el) => el.mounted);)JS";

}  // namespace

// Runs several scripts in one page, and their order matters: the first builds the stage and the
// later ones work on what is already there. A script's own constants end with it, so objects
// needed later are parked on window, the gauges in __gauges and the reboot dialog in __shotDialog.
// The dialog left open by the failure step is closed by the light theme step.
TEST(SharedElements, CardsGaugeAndRebootDialogInThePage) {
    testsupport::UiAppOptions options;
    options.config = answered_config();
    auto started = testsupport::UiApp::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    // The script polls 500 times with 10 ms pauses, about five seconds, until the elements report
    // mounted. Running out of time returns false and does not throw, so the returned value is
    // checked as well as the error.
    auto staged = app.run(kStage);
    ASSERT_TRUE(staged) << staged.error();
    ASSERT_EQ(*staged, true);

    // The calls run back to back, and a 500 ms pause comes before the final reading. Values that a
    // later call overwrites are copied out at once: the latency peak after each of three updates,
    // the stale dot before the source-started event.
    auto cards = app.run(R"JS(
        const $ = (s) => document.querySelector(s);
        const down = $('#c-download');
        down.setValue(450);
        const latency = $('#c-latency');
        latency.setPeak(30);
        latency.update(25, true);
        const afterLower = latency.getAttribute('peak');
        latency.update(35, true);
        const afterHigher = latency.getAttribute('peak');
        latency.update(0, true);
        const afterZero = latency.getAttribute('peak');
        const drop = $('#c-drop');
        drop.setPeak('—');
        const dashPeak = drop.querySelector('[data-ref="peak"]').textContent;
        latency.setPeak(12);
        const msPeak = latency.querySelector('[data-ref="peak"]').textContent;
        latency.update(28.4, true);
        drop.update('0.35');
        drop.setNote('');
        $('#c-upload').update('18.62');
        $('#c-upload').update('12.40');
        down.setAttribute('colour', 'emerald');
        $('#c-power').update({ value: 42, peak: 61, avg: 44, daily: '1.06 kWh' });
        const obstruction = $('#c-obstruction');
        obstruction.update({ status: 'Minor', percent: 3.14159, quality: { label: 'Good', impact: 'Minor drops possible' } });
        const loc = $('#c-location');
        loc.update({ lat: '51.50735', lon: '-0.12776' });
        loc.setSource('gps', '');
        const savedRow = {
          name: loc.querySelector('[data-ref="sourceName"]').textContent,
          type: loc.querySelector('[data-ref="sourceType"]').textContent,
          iconHidden: loc.querySelector('[data-ref="sourceIcon"]').hidden,
          shown: !loc.querySelector('[data-ref="sourceRow"]').hidden,
        };
        loc.setSource('serial', 'u-blox M8');
        const { eventBus } = await import('/js/core/event-bus.js');
        eventBus.emit('gps:stale');
        const dotStale = loc.querySelector('[data-ref="sourceDot"]').className;
        eventBus.emit('gps:source-started');
        const clicks = [];
        const off = eventBus.on('location-card:map-click', (p) => clicks.push(p));
        loc.setAttribute('alt', '12');
        loc.querySelector('[data-ref="map-trigger"]').click();
        off();
        const footer = $('#c-footer');
        footer.update({ hardware: 'rev4_prod1', software: '2025.10.1', uptime: '3d 4h', wan: '100.64.0.1', publicIp: '203.0.113.7' });
        const footerPublic = footer.querySelector('[data-bind="public-ip"]').textContent;
        footer.update({ uptime: null });
        const footerUptime = footer.querySelector('[data-bind="uptime"]').textContent;
        const bar = down.querySelector('[data-ref="bar"]');
        await new Promise((r) => setTimeout(r, 500));
        return {
          downWidth: bar.style.width,
          downNow: bar.getAttribute('aria-valuenow'),
          downMax: bar.getAttribute('aria-valuemax'),
          downLabel: down.querySelector('[data-ref="card-wrapper"]').getAttribute('aria-label'),
          downColour: bar.classList.contains('color-emerald') && !bar.classList.contains('color-cyan'),
          afterLower, afterHigher, afterZero, dashPeak, msPeak,
          glyph: latency.querySelector('[data-ref="peak-glyph"]').textContent,
          percent: obstruction.querySelector('[data-ref="percent"]').textContent,
          quality: obstruction.querySelector('[data-ref="quality"]').textContent,
          hasContext: obstruction.getCanvasContext() !== null,
          savedRow, dotStale, clicks, footerPublic, footerUptime,
          noteHidden: drop.querySelector('[data-ref="note"]').hidden,
        };)JS");
    ASSERT_TRUE(cards) << cards.error();
    auto& c = *cards;
    // 450 of a maximum of 300 would be 150%, so the drawn width is capped at 100% while the
    // accessible value keeps the real 450.
    EXPECT_EQ(c["downWidth"], "100%");
    EXPECT_EQ(c["downNow"], "450");
    EXPECT_EQ(c["downMax"], "300");
    EXPECT_EQ(c["downLabel"], "Download: 450 Mbps");
    // The card was mounted as cyan, so changing the attribute has to remove the old class as well
    // as add the new one.
    EXPECT_EQ(c["downColour"], true);
    // With true as the second argument the latency card keeps the lowest reading as its peak. It
    // starts at 30, 25 replaces it, and the 35 that follows does not.
    EXPECT_EQ(c["afterLower"], "25");
    EXPECT_EQ(c["afterHigher"], "25");
    // Zero is ignored. Taken as a reading it would be the lowest possible latency, and no later
    // value could replace it.
    EXPECT_EQ(c["afterZero"], "25");
    // A dash stands for no value and gets no unit, whereas the number 12 is shown with ms.
    EXPECT_EQ(c["dashPeak"], "—");
    EXPECT_EQ(c["msPeak"], "12 ms");
    EXPECT_EQ(c["glyph"], "▼");
    EXPECT_EQ(c["percent"], "3.1%");
    EXPECT_EQ(c["quality"], "Good");
    EXPECT_EQ(c["hasContext"], true);
    // An empty second argument to setSource puts the same word in both fields, and the row stays
    // visible without its icon. The outer parentheses are needed because the preprocessor would
    // otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(c["savedRow"], (nlohmann::json{{"name", "Saved"}, {"type", "Saved"}, {"iconHidden", true}, {"shown", true}}));
    EXPECT_NE(c["dotStale"].get<std::string>().find("is-stale"), std::string::npos);
    // Exactly one click is expected, with the position from update and the height from the alt
    // attribute set just before. The three stay strings, so no digits are lost.
    EXPECT_EQ(c["clicks"], nlohmann::json::parse(R"([{"lat":"51.50735","lon":"-0.12776","alt":"12"}])"));
    EXPECT_EQ(c["footerPublic"], "203.0.113.7");
    // The second update passes only a null uptime, and null is shown as a dash.
    EXPECT_EQ(c["footerUptime"], "—");
    EXPECT_EQ(c["noteHidden"], true);

    // Gauges: beyond the maximum the needle stops at 495° and all three segments fill.
    auto gauges = app.run(R"JS(
        const { createSpeedGauge, needlePoints } = await import('/js/components/speed-gauge.js');
        const box = document.getElementById('gauges');
        const down = createSpeedGauge(box, { metric: 'download', maxValue: 500 });
        const up = createSpeedGauge(box, { metric: 'upload', maxValue: 100 });
        down.setValue(750);
        up.update(99.95, 100);
        const upEl = up.getElement();
        // Animation frames may start late on a loaded machine.
        const until = Date.now() + 25000;
        while (Date.now() < until && upEl.querySelector('.speed-gauge-value').textContent !== '100.0Mbps') {
          await new Promise((r) => setTimeout(r, 20));
        }
        const el = down.getElement();
        const segs = [...el.querySelectorAll('path')].slice(1).map((p) => p.getAttribute('d') !== '');
        const result = {
          needle: el.querySelector('polygon').getAttribute('points') === needlePoints(495),
          segs,
          value: el.querySelector('.speed-gauge-value').textContent,
          max: el.querySelector('.speed-gauge-max-value').textContent,
          aria: el.querySelector('svg').getAttribute('aria-label'),
          upValue: upEl.querySelector('.speed-gauge-value').textContent,
          upNow: upEl.querySelector('svg').getAttribute('aria-valuenow'),
          ids: new Set([...document.querySelectorAll('#gauges linearGradient')].map((g) => g.id)).size,
        };
        up.setValue(37.4);
        window.__gauges = [down, up];
        await new Promise((r) => setTimeout(r, 600));
        return result;)JS");
    // The download gauge is set to 750 on a scale of 500. The script waits for the upload gauge,
    // updated last, to show its final text and takes that as the end of the animations. After
    // about 25 seconds the loop gives up without an error, so a stuck animation appears as a
    // mismatch in the values below.
    ASSERT_TRUE(gauges) << gauges.error();
    EXPECT_EQ((*gauges)["needle"], true);
    EXPECT_EQ((*gauges)["segs"], nlohmann::json::parse("[true,true,true]"));
    EXPECT_EQ((*gauges)["value"], "750Mbps");
    // The figure follows the value past the configured scale of 500.
    EXPECT_EQ((*gauges)["max"], "750.0");
    EXPECT_EQ((*gauges)["aria"], "download speed: 750.0 Mbps");
    // One decimal place rounds 99.95 up to 100.0, while 750 is shown without a decimal. The text
    // was read before the gauge moved on to 37.4, which only serves the screenshot.
    EXPECT_EQ((*gauges)["upValue"], "100.0Mbps");
    EXPECT_EQ((*gauges)["upNow"], "100");
    // A set drops repeated ids, so an id shared by the two gauges would lower the count. Gradient
    // references are looked up in the whole document, and with equal ids one gauge could be
    // painted with the other's colours.
    EXPECT_EQ((*gauges)["ids"], 8);
    keep_screenshot(app, "elements-dark");

    // Reboot dialogs: Escape during the countdown does nothing and the request goes out at the
    // end; a failure shows its text as text.
    auto reboot = app.run(R"JS(
        const { createRebootDialog } = await import('/js/components/reboot-dialog.js');
        const log = [];
        const ok = createRebootDialog({ onConfirm: async () => { log.push('confirm'); }, onCancel: () => log.push('cancel') });
        ok.open();
        await new Promise((r) => setTimeout(r, 350));
        ok.element.querySelector('.btn-danger').click();
        await new Promise((r) => setTimeout(r, 1100));
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        ok.element.click();
        const during = { open: ok.isOpen(), number: ok.element.querySelector('.reboot-count-number').textContent,
                         text: ok.element.querySelector('.reboot-count-text').textContent, log: [...log] };
        window.__shotDialog = ok;
        await new Promise((r) => setTimeout(r, 300));
        return during;)JS");
    // The values were copied about 1.1 seconds after the confirm button was clicked, just after
    // Escape and a click on the dialog's outer element. With one step a second, the count has gone
    // from 5 to 4.
    ASSERT_TRUE(reboot) << reboot.error();
    EXPECT_EQ((*reboot)["open"], true);
    EXPECT_EQ((*reboot)["number"], "4");
    EXPECT_EQ((*reboot)["text"], "Rebooting in 4…");
    // Both callbacks write to the log, so an empty one shows that the request has not gone out yet
    // and that neither Escape nor the click cancelled the countdown.
    EXPECT_EQ((*reboot)["log"], nlohmann::json::array());
    keep_screenshot(app, "reboot-countdown");

    // Continues with the dialog that is still counting down. The until helper polls 200 times at
    // 50 ms, about ten seconds, and then returns quietly, so a timeout is seen in the compared
    // texts. The second dialog's callback throws a plain string, not an Error object.
    auto finished = app.run(R"JS(
        const ok = window.__shotDialog;
        const until = async (check) => { for (let i = 0; i < 200 && !check(); i += 1) await new Promise((r) => setTimeout(r, 50)); };
        await until(() => ok.element.querySelector('.reboot-outcome-title').textContent !== '');
        const success = ok.element.querySelector('.reboot-outcome-title').textContent;
        await until(() => !ok.isOpen());
        const { createRebootDialog } = await import('/js/components/reboot-dialog.js');
        const bad = createRebootDialog({ onConfirm: async () => { throw '<b>gRPC error: status: Unavailable</b>'; } });
        bad.open();
        await new Promise((r) => setTimeout(r, 50));
        bad.element.querySelector('.btn-danger').click();
        await until(() => bad.element.querySelector('.reboot-outcome-title').textContent !== '');
        window.__shotDialog = bad;
        await new Promise((r) => setTimeout(r, 600));
        return { success, closed: !ok.isOpen(),
                 title: bad.element.querySelector('.reboot-outcome-title').textContent,
                 text: bad.element.querySelector('.reboot-outcome-text').textContent,
                 markup: bad.element.querySelector('.reboot-outcome-text b') !== null };)JS");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ((*finished)["success"], "Reboot command sent");
    // The first dialog closes by itself after showing its success text; the script only waits.
    EXPECT_EQ((*finished)["closed"], true);
    EXPECT_EQ((*finished)["title"], "Reboot failed");
    // The tags are part of the text, and the next check finds no b element. Together they show
    // that the message was not parsed as HTML.
    EXPECT_EQ((*finished)["text"], "<b>gRPC error: status: Unavailable</b>");
    EXPECT_EQ((*finished)["markup"], false);
    keep_screenshot(app, "reboot-failed");

    // The light theme over the same stage.
    auto light = app.run(R"JS(
        window.__shotDialog.close();
        const theme = await import('/js/features/theme.js');
        const result = theme.applyTheme('light', { withTransition: false });
        for (const gauge of window.__gauges) gauge.applyTheme();
        await new Promise((r) => setTimeout(r, 600));
        return [result.resolved, document.documentElement.classList.contains('light'),
                getComputedStyle(document.documentElement).getPropertyValue('--color-bg-primary').trim(),
                getComputedStyle(window.__gauges[0].getElement().querySelector('.speed-gauge-value')).color];)JS");
    ASSERT_TRUE(light) << light.error();
    // The custom property comes back as it was written, while a computed colour comes back in rgb
    // form. The J delimiter is required because the text contains a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    EXPECT_EQ(*light, nlohmann::json::parse(R"J(["light", true, "#f1f5f9", "rgb(17, 24, 39)"])J"));
    keep_screenshot(app, "elements-light");
}
