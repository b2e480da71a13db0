// The Lithuanian table. One file per namespace under ./lt/.
import common from './lt/common.js';
import nav from './lt/nav.js';
import sidebar from './lt/sidebar.js';
import log from './lt/log.js';
import location from './lt/location.js';
import geolocation from './lt/geolocation.js';
import alerts from './lt/alerts.js';
import notifications from './lt/notifications.js';
import a11y from './lt/a11y.js';
import dataTable from './lt/dataTable.js';
import languagePicker from './lt/languagePicker.js';
import translationMode from './lt/translationMode.js';
import glance from './lt/glance.js';
import session from './lt/session.js';
import live from './lt/live.js';
import obstruction from './lt/obstruction.js';
import utils from './lt/utils.js';
import analytics from './lt/analytics.js';
import hardwareInsights from './lt/hardwareInsights.js';
import strip from './lt/strip.js';
import update from './lt/update.js';
import reboot from './lt/reboot.js';
import chart from './lt/chart.js';
import history from './lt/history.js';
import connection from './lt/connection.js';
import splash from './lt/splash.js';
import blur from './lt/blur.js';
import screenshot from './lt/screenshot.js';
import reports from './lt/reports.js';
import ping from './lt/ping.js';
import tools from './lt/tools.js';
import debug from './lt/debug.js';
import modals from './lt/modals.js';
import diagnostics from './lt/diagnostics.js';
import settings from './lt/settings.js';
import markerSettings from './lt/markerSettings.js';
import router from './lt/router.js';
import devices from './lt/devices.js';
import starlink from './lt/starlink.js';
import weather from './lt/weather.js';
import weatherModal from './lt/weatherModal.js';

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
