// The Macedonian table. One file per namespace under ./mk/.
import common from './mk/common.js';
import nav from './mk/nav.js';
import sidebar from './mk/sidebar.js';
import log from './mk/log.js';
import location from './mk/location.js';
import geolocation from './mk/geolocation.js';
import alerts from './mk/alerts.js';
import notifications from './mk/notifications.js';
import a11y from './mk/a11y.js';
import dataTable from './mk/dataTable.js';
import languagePicker from './mk/languagePicker.js';
import translationMode from './mk/translationMode.js';
import glance from './mk/glance.js';
import session from './mk/session.js';
import live from './mk/live.js';
import obstruction from './mk/obstruction.js';
import utils from './mk/utils.js';
import analytics from './mk/analytics.js';
import hardwareInsights from './mk/hardwareInsights.js';
import strip from './mk/strip.js';
import update from './mk/update.js';
import reboot from './mk/reboot.js';
import chart from './mk/chart.js';
import history from './mk/history.js';
import connection from './mk/connection.js';
import splash from './mk/splash.js';
import blur from './mk/blur.js';
import screenshot from './mk/screenshot.js';
import reports from './mk/reports.js';
import ping from './mk/ping.js';
import tools from './mk/tools.js';
import debug from './mk/debug.js';
import modals from './mk/modals.js';
import diagnostics from './mk/diagnostics.js';
import settings from './mk/settings.js';
import markerSettings from './mk/markerSettings.js';
import router from './mk/router.js';
import devices from './mk/devices.js';
import starlink from './mk/starlink.js';
import weather from './mk/weather.js';
import weatherModal from './mk/weatherModal.js';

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
