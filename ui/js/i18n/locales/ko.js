// The Korean table. One file per namespace under ./ko/.
import common from './ko/common.js';
import nav from './ko/nav.js';
import sidebar from './ko/sidebar.js';
import log from './ko/log.js';
import location from './ko/location.js';
import geolocation from './ko/geolocation.js';
import alerts from './ko/alerts.js';
import notifications from './ko/notifications.js';
import a11y from './ko/a11y.js';
import dataTable from './ko/dataTable.js';
import languagePicker from './ko/languagePicker.js';
import translationMode from './ko/translationMode.js';
import glance from './ko/glance.js';
import session from './ko/session.js';
import live from './ko/live.js';
import obstruction from './ko/obstruction.js';
import utils from './ko/utils.js';
import analytics from './ko/analytics.js';
import hardwareInsights from './ko/hardwareInsights.js';
import strip from './ko/strip.js';
import update from './ko/update.js';
import reboot from './ko/reboot.js';
import chart from './ko/chart.js';
import history from './ko/history.js';
import connection from './ko/connection.js';
import splash from './ko/splash.js';
import blur from './ko/blur.js';
import screenshot from './ko/screenshot.js';
import reports from './ko/reports.js';
import ping from './ko/ping.js';
import tools from './ko/tools.js';
import debug from './ko/debug.js';
import modals from './ko/modals.js';
import diagnostics from './ko/diagnostics.js';
import settings from './ko/settings.js';
import markerSettings from './ko/markerSettings.js';
import router from './ko/router.js';
import devices from './ko/devices.js';
import starlink from './ko/starlink.js';
import weather from './ko/weather.js';
import weatherModal from './ko/weatherModal.js';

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
