// The Japanese table. One file per namespace under ./ja/.
import common from './ja/common.js';
import nav from './ja/nav.js';
import sidebar from './ja/sidebar.js';
import log from './ja/log.js';
import location from './ja/location.js';
import geolocation from './ja/geolocation.js';
import alerts from './ja/alerts.js';
import notifications from './ja/notifications.js';
import a11y from './ja/a11y.js';
import dataTable from './ja/dataTable.js';
import languagePicker from './ja/languagePicker.js';
import translationMode from './ja/translationMode.js';
import glance from './ja/glance.js';
import session from './ja/session.js';
import live from './ja/live.js';
import obstruction from './ja/obstruction.js';
import utils from './ja/utils.js';
import analytics from './ja/analytics.js';
import hardwareInsights from './ja/hardwareInsights.js';
import strip from './ja/strip.js';
import update from './ja/update.js';
import reboot from './ja/reboot.js';
import chart from './ja/chart.js';
import history from './ja/history.js';
import connection from './ja/connection.js';
import splash from './ja/splash.js';
import blur from './ja/blur.js';
import screenshot from './ja/screenshot.js';
import reports from './ja/reports.js';
import ping from './ja/ping.js';
import tools from './ja/tools.js';
import debug from './ja/debug.js';
import modals from './ja/modals.js';
import diagnostics from './ja/diagnostics.js';
import settings from './ja/settings.js';
import markerSettings from './ja/markerSettings.js';
import router from './ja/router.js';
import devices from './ja/devices.js';
import starlink from './ja/starlink.js';
import weather from './ja/weather.js';
import weatherModal from './ja/weatherModal.js';

export default {
  common,
  nav,
  sidebar,
  log,
  location,
  geolocation,
  alerts,
  notifications,
  a11y,
  dataTable,
  languagePicker,
  translationMode,
  glance,
  session,
  live,
  obstruction,
  utils,
  analytics,
  hardwareInsights,
  strip,
  update,
  reboot,
  chart,
  history,
  connection,
  splash,
  blur,
  screenshot,
  reports,
  ping,
  tools,
  debug,
  modals,
  diagnostics,
  settings,
  markerSettings,
  router,
  devices,
  starlink,
  weather,
  weatherModal,
};
