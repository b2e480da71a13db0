export default {
  enabled: 'Naka-on ang blur mode — nakatago ang sensitibong data',
  disabled: 'Naka-off ang blur mode',
};
