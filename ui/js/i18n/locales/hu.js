// The Hungarian table. One file per namespace under ./hu/.
import common from './hu/common.js';
import nav from './hu/nav.js';
import sidebar from './hu/sidebar.js';
import log from './hu/log.js';
import location from './hu/location.js';
import geolocation from './hu/geolocation.js';
import alerts from './hu/alerts.js';
import notifications from './hu/notifications.js';
import a11y from './hu/a11y.js';
import dataTable from './hu/dataTable.js';
import languagePicker from './hu/languagePicker.js';
import translationMode from './hu/translationMode.js';
import glance from './hu/glance.js';
import session from './hu/session.js';
import live from './hu/live.js';
import obstruction from './hu/obstruction.js';
import utils from './hu/utils.js';
import analytics from './hu/analytics.js';
import hardwareInsights from './hu/hardwareInsights.js';
import strip from './hu/strip.js';
import update from './hu/update.js';
import reboot from './hu/reboot.js';
import chart from './hu/chart.js';
import history from './hu/history.js';
import connection from './hu/connection.js';
import splash from './hu/splash.js';
import blur from './hu/blur.js';
import screenshot from './hu/screenshot.js';
import reports from './hu/reports.js';
import ping from './hu/ping.js';
import tools from './hu/tools.js';
import debug from './hu/debug.js';
import modals from './hu/modals.js';
import diagnostics from './hu/diagnostics.js';
import settings from './hu/settings.js';
import markerSettings from './hu/markerSettings.js';
import router from './hu/router.js';
import devices from './hu/devices.js';
import starlink from './hu/starlink.js';
import weather from './hu/weather.js';
import weatherModal from './hu/weatherModal.js';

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
